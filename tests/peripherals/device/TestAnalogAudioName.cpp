/*
 * Checks the small value types that describe key pairs, analog keys, audio settings, labels and
 * device names. The types validate on construction or on request, so the tests are mostly tables
 * of input and expected verdict. Several of them separate what is known about a setting from what
 * merely describes its limits.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "peripherals/device/AnalogKeysState.h"
#include "peripherals/device/AudioState.h"
#include "peripherals/device/ChoiceLabel.h"
#include "peripherals/device/EditableName.h"
#include "peripherals/device/PeripheralKind.h"
#include "peripherals/device/SnapTap.h"

using namespace cobaltine;

TEST(SnapTap, NeedsTwoDifferentNonZeroKeysToBeOn) {
    using Pair = std::optional<std::vector<int>>;
    struct Case {
        bool isOn;
        Pair pair;
        bool valid;
    };
    // A pair is checked even when the feature is off, so two equal keys are refused there as well.
    // Being off just adds the freedom to have no pair at all.
    for (const auto& [isOn, pair, valid] : {
             Case{true, Pair{{4, 7}}, true},
             Case{true, Pair{{4, 4}}, false},
             Case{true, Pair{{0, 7}}, false},
             Case{true, Pair{{7, 0}}, false},
             Case{true, Pair{{4}}, false},
             Case{true, Pair{{4, 7, 9}}, false},
             Case{true, Pair{std::vector<int>{}}, false},
             Case{false, std::nullopt, true},
             Case{true, std::nullopt, false},
             Case{false, Pair{{4, 7}}, true},  // off, pair kept
             Case{false, Pair{{4, 4}}, false},
         })
        EXPECT_EQ(SnapTap::make(isOn, pair).has_value(), valid)
            << isOn << " " << (pair ? pair->size() : 99);

    const auto off = SnapTap::make(false, std::vector{4, 7});
    EXPECT_FALSE(off->isOn());
    EXPECT_EQ(off->pair(), (std::vector{4, 7}));
}

TEST(SnapTap, JoinsComparesKeySetsAndEqualityComparesOrder) {
    const auto on = *SnapTap::make(true, std::vector{4, 7});
    EXPECT_TRUE(on.joins({7, 4}));
    // Keys are compared as a set, so a repeated 4 and the order make no difference; a missing or
    // an additional key does.
    EXPECT_TRUE(on.joins({4, 7, 4}));
    EXPECT_FALSE(on.joins({4}));
    EXPECT_FALSE(on.joins({4, 7, 9}));
    EXPECT_FALSE(SnapTap::make(false, std::vector{4, 7})->joins({4, 7}));
    // Being off rules out a match even where no pair and no keys would otherwise be equal.
    EXPECT_FALSE(SnapTap::make(false, std::nullopt)->joins({}));
    // Equality, in contrast, keeps the order: 4, 7 is not 7, 4.
    EXPECT_NE(on, *SnapTap::make(true, std::vector{7, 4}));
}

TEST(AnalogKeysState, EmptyUnlessASettingIsKnown) {
    // The two ranges, the key list and the last number are filled in, yet the state counts as
    // empty because they are not settings that were read.
    AnalogKeysState state{
        Travel(), std::nullopt, std::nullopt, ClosedRange{1, 40}, ClosedRange{1, 20}, {4, 7, 9}, 1};
    EXPECT_TRUE(state.isEmpty());
    state.isContinuous = false;
    EXPECT_FALSE(state.isEmpty());
    // Cleared again so that the rapid trigger is the sole known setting in the last check.
    state.isContinuous.reset();
    state.travel.rapidTrigger = RapidTrigger(true, 3);
    EXPECT_FALSE(state.isEmpty());
}

TEST(AudioState, EmptyWithoutSettingsAndLabelsHashByCaseAndText) {
    EXPECT_TRUE(AudioState().isEmpty());
    // The first map holds the setting, the second the labels for its values. A label is not
    // required for each value: 2 has none here.
    const AudioState state(
        {{AudioSetting::noiseCancelling,
          Adjustable(1, std::vector{0, 1, 2}, Adjustable::Unit::level)}},
        {{AudioSetting::noiseCancelling,
          {{0, ChoiceLabel::level(NamedLevel::off)}, {1, ChoiceLabel::level(NamedLevel::wind)}}}});
    EXPECT_FALSE(state.isEmpty());

    // A language named like a level is a different label.
    EXPECT_NE(ChoiceLabel::level(NamedLevel::high), ChoiceLabel::language("high"));
    // Four labels go in and three remain, because the two equal languages collapse while the level
    // and the language called "high" stay apart. That needs a hash and an equality that agree with
    // each other.
    const std::unordered_set<ChoiceLabel> labels{
        ChoiceLabel::level(NamedLevel::high), ChoiceLabel::language("high"),
        ChoiceLabel::language("Deutsch"), ChoiceLabel::language("Deutsch")};
    EXPECT_EQ(labels.size(), 3u);
    EXPECT_EQ(toText(NamedLevel::adaptive), "adaptive");
    EXPECT_EQ(allCases<NamedLevel>().back(), NamedLevel::aware);
}

TEST(EditableName, AcceptsNonEmptyValidUTF8WithinTheByteLimit) {
    const EditableName four("Bose", 4);
    EXPECT_TRUE(four.isEditable());
    struct Case {
        std::string name;
        bool accepted;
        const char* why;
    };
    // The limit counts bytes, not letters. Most malformed names are four bytes or shorter, so it
    // is the encoding check that refuses them. Two literals are split because a hex escape takes
    // in all hex digits that follow, and a letter such as "a" would become part of it. The name
    // with a NUL is given its length, since a plain literal would end at the NUL.
    for (const auto& [name, accepted, why] : {
             Case{"abcd", true, "four ASCII bytes"},
             Case{"abcde", false, "five bytes"},
             Case{"", false, "empty"},
             Case{"\xC3\xA9\xC3\xA9"
                  "a",
                  false, "three letters, five bytes"},
             Case{"\xC3\xA9\xC3\xA9", true, "two letters, four bytes"},
             Case{"\xF0\x9F\x8E\xA7", true, "one emoji, four bytes"},
             Case{" a ", true, "spaces around"},
             Case{"a\tb", false, "tab"},
             Case{"a\nb", false, "line feed"},
             Case{std::string("a\0b", 3), false, "NUL"},
             Case{"a\x7F", false, "DEL"},
             Case{"\xC2\x85", false, "next line (C1 control)"},
             Case{"\xC2\xA0", true, "no-break space is no control"},
             Case{"a\xFF", false, "invalid byte"},
             Case{"a\xC3", false, "truncated sequence"},
             Case{"\xC0\xAF", false, "overlong slash"},
             Case{"\xED\xA0\x80", false, "surrogate"},
             Case{"\xF4\x90\x80\x80", false, "above U+10FFFF"},
             Case{"\x80"
                  "abc",
                  false, "stray continuation byte"},
         })
        EXPECT_EQ(four.accepts(name), accepted) << why;

    // A limit of zero means the name cannot be changed, and a negative limit acts the same way.
    const EditableName fixed("Bose", 0);
    EXPECT_FALSE(fixed.isEditable());
    EXPECT_FALSE(fixed.accepts("a"));
    EXPECT_FALSE(EditableName("x", -3).accepts("a"));
}

TEST(PeripheralKind, BluetoothAudioClassDeclaresAHeadset) {
    EXPECT_EQ(audioDeviceClass, 4);
    // Class 4 is the one value tried here that names a kind; for the others the kind stays open
    // instead of being guessed.
    EXPECT_EQ(declaredKind(4), PeripheralKind::headset);
    EXPECT_EQ(declaredKind(5), std::nullopt);
    EXPECT_EQ(declaredKind(0), std::nullopt);
}
