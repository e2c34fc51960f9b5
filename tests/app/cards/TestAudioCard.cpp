/*
 * Checks the logic behind the audio card without building a widget: how an edited name is
 * committed, how labelled options are sorted, which rows appear, and how languages and levels are
 * named. Each test builds its own input, calls the functions directly and compares what they
 * return, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "app/cards/AudioCardModel.h"
#include "app/cards/LanguageName.h"

namespace cobaltine {
namespace {

// The limit counts UTF-8 bytes, but the cut falls between characters. Trimmed, "Cafés" takes 6
// bytes, two of them for the é. A limit of 4 has room for "Caf" and only half of the é, so the é
// goes as a whole.
TEST(AudioCard, NameCommitTrimsAndCutsWholeCharacters) {
    struct Case {
        const char* name;
        std::string edited;
        // The number is the byte limit for a new name; 0 means the name can't be edited, which
        // gives no commit at all.
        EditableName current;
        // No commit is not the same as a commit without an action: the blank and unchanged cases
        // still return a name, but have nothing to send.
        std::optional<AudioCardModel::NameCommit> commit;
    };
    const std::vector<Case> cases{
        {"read-only", "New", {"Old", 0}, std::nullopt},
        {"cut to the byte limit",
         "  Caf\u00e9s  ",
         {"Old", 4},
         AudioCardModel::NameCommit{"Caf", StoreAction::SetDeviceName{"Caf"}}},
        {"a whole character",
         "ab\u00e9",
         {"Old", 3},
         AudioCardModel::NameCommit{"ab", StoreAction::SetDeviceName{"ab"}}},
        // e and a combining acute accent are one character: both go together.
        {"combining mark",
         "abe\u0301",
         {"Old", 4},
         AudioCardModel::NameCommit{"ab", StoreAction::SetDeviceName{"ab"}}},
        {"equal to the name", "  Old \n", {"Old", 8}, AudioCardModel::NameCommit{"Old", {}}},
        {"blank", "   ", {"Old", 8}, AudioCardModel::NameCommit{"", {}}},
        {"fits",
         "Kraken",
         {"Old", 8},
         AudioCardModel::NameCommit{"Kraken", StoreAction::SetDeviceName{"Kraken"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioCardModel::commitName(c.edited, c.current), c.commit) << c.name;
}

TEST(AudioCard, LabelledLevelsAreOrderedByRank) {
    using L = NamedLevel;
    const auto level = [](L l) { return ChoiceLabel::level(l); };
    const Adjustable noise(0, std::vector{0, 1, 2, 3}, Adjustable::Unit::level, 0);
    // The sort goes by the rank of the label, not by the option's number. Adaptive ranks before
    // wind, so 0, 1, 2, 3 becomes 0, 1, 3, 2, while the value and the standard stay at 0.
    const auto ordered = AudioCardModel::ordered(
        noise,
        {{0, level(L::off)}, {1, level(L::high)}, {2, level(L::wind)}, {3, level(L::adaptive)}});
    EXPECT_EQ(ordered.allowed, Adjustable::Allowed(Adjustable::Options{{0, 1, 3, 2}}));
    EXPECT_EQ(ordered.value, 0);
    EXPECT_EQ(ordered.standard, 0);

    // Partly labelled: the levels first, the others after them in their order.
    const Adjustable partial(5, std::vector{5, 9, 4, 7}, Adjustable::Unit::level);
    // 4 is off and 7 is low, so they lead in that order. 9 has a label, but a language has no
    // rank, so it stays behind 5 as in the input.
    EXPECT_EQ(
        AudioCardModel::ordered(
            partial, {{7, level(L::low)}, {4, level(L::off)}, {9, ChoiceLabel::language("de")}})
            .allowed,
        Adjustable::Allowed(Adjustable::Options{{4, 7, 5, 9}}));

    // Unlabelled options and ranges stay as they are, bounded flag included.
    Adjustable unbounded = Adjustable::unbounded(3, Adjustable::Unit::level);
    unbounded.allowed = Adjustable::Options{{3, 1}};
    EXPECT_EQ(AudioCardModel::ordered(unbounded, {}), unbounded);
    // One level label is enough for the options to be ordered, and the result is then bounded.
    EXPECT_TRUE(AudioCardModel::ordered(unbounded, {{1, level(L::off)}}).isBounded);
    const Adjustable range(2, ClosedRange{0, 10}, 1, Adjustable::Unit::level);
    // A range has no list to reorder, so a level label on its value changes nothing.
    EXPECT_EQ(AudioCardModel::ordered(range, {{2, level(L::off)}}), range);
}

TEST(AudioCard, RowsOnlyForSettingsTheDeviceHas) {
    const AudioState audio({{AudioSetting::sidetone, Adjustable::toggle(true, true)},
                            {AudioSetting::noiseCancelling, Adjustable::toggle(false, true)}});
    // voicePrompts is asked for but is not in the state, so it drops out. The others are expected
    // in the order asked for, though the state names sidetone first.
    EXPECT_EQ(AudioCardModel::rows(audio, {AudioSetting::noiseCancelling,
                                           AudioSetting::voicePrompts, AudioSetting::sidetone}),
              (std::vector{AudioSetting::noiseCancelling, AudioSetting::sidetone}));
}

TEST(AudioCard, LanguagesAreNamedInTheInterfaceLanguage) {
    // An explicit choice wins over the list: "de" gives the German name despite "en-US". Without a
    // choice the list decides, so "fr-FR" gives the French name.
    EXPECT_EQ(languageName("de", interfaceLocale("de", {"en-US"})), "Deutsch");
    EXPECT_EQ(languageName("de", interfaceLocale(std::nullopt, {"fr-FR"})), "Allemand");
    EXPECT_EQ(languageName("de", interfaceLocale(std::nullopt, {})), "Alemán");
    EXPECT_EQ(languageName("pt", "en"), "Portuguese");
    EXPECT_EQ(AudioCardModel::levelKey(ChoiceLabel::level(NamedLevel::wind)), "audio.level.wind");
    EXPECT_EQ(AudioCardModel::levelKey(ChoiceLabel::language("de")), std::nullopt);
}

}  // namespace
}  // namespace cobaltine
