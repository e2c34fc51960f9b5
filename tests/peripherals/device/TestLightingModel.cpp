/*
 * Exercises the lighting model without a device: which effects an option accepts, the effect it
 * starts with, speed scales, idle lighting, and how zones are named and grouped into brightness
 * rows. The helpers build options and brightness levels with fixed defaults, so each case shows
 * just what it varies. Options judge and create LightEffect values through palettes, which depend
 * on the number of colours. LightingState combines its zones, an optional device-wide brightness
 * and a selected zone into rows.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "peripherals/device/LightingState.h"

using namespace cobaltine;
using Kind = LightEffect::Kind;
using Palette = EffectOption::Palette;
using Pace = EffectOption::Pace;
using Place = LightZone::Place;
using Unit = Adjustable::Unit;

namespace {

const RGB red{255, 0, 0};
const RGB green{0, 255, 0};
const RGB blue{0, 0, 255};
const RGB white{255, 255, 255};

// Gives each option the three named speeds and an initial speed of 1; tests for options without
// speeds call the constructor directly.
EffectOption option(Kind kind, std::vector<Palette> palettes, bool hasAxis = false) {
    return EffectOption(kind, std::move(palettes), EffectSpeed::scale(3, Pace::speed), 1,
                        Pace::speed, true, hasAxis);
}

// The lower bound is 0 and the step 1, so two levels differ in their choices only when their upper
// bounds differ.
Adjustable level(int value, int upper = 100) {
    return Adjustable(value, ClosedRange{0, upper}, 1, Unit::percent);
}

}  // namespace

TEST(EffectOption, AcceptsMatchingKindColourCountAndAxis) {
    const EffectOption twoOrRandom = option(Kind::wave, {Palette::colors(2), Palette::random});
    const EffectOption colourless = option(Kind::spectrum, {});
    const EffectOption zero = option(Kind::fixed, {Palette::colors(0)});
    const EffectOption vertical = option(Kind::wave, {Palette::random}, true);
    struct Case {
        // Points at the options declared above, which must outlive the table.
        const EffectOption* option;
        LightEffect effect;
        bool accepted;
        const char* why;
    };
    // An effect fits when its kind matches, its palette is among the option's palettes, and a
    // vertical effect meets an option with an axis. With no palettes, only an effect without
    // colours fits. Speed is not checked: 99 passes although the option has three speeds.
    for (const auto& [opt, effect, accepted, why] : {
             Case{&twoOrRandom, LightEffect(Kind::wave, {red, green}), true, "two colours"},
             Case{&twoOrRandom, LightEffect(Kind::wave), true, "random"},
             Case{&twoOrRandom, LightEffect(Kind::wave, {red}), false, "one colour"},
             Case{&twoOrRandom, LightEffect(Kind::fixed, {red, green}), false, "other kind"},
             Case{&colourless, LightEffect(Kind::spectrum), true, "no colours"},
             Case{&colourless, LightEffect(Kind::spectrum, {red}), false, "any colour"},
             Case{&zero, LightEffect(Kind::fixed), false, "colors(0) fits nothing"},
             Case{&twoOrRandom, LightEffect(Kind::wave, {}, std::nullopt, false, true), false,
                  "vertical without an axis"},
             Case{&vertical, LightEffect(Kind::wave, {}, std::nullopt, false, true), true,
                  "vertical with an axis"},
             Case{&vertical, LightEffect(Kind::wave, {}, 99, true), true,
                  "speed and direction play no part"},
         })
        EXPECT_EQ(opt->accepts(effect), accepted) << why;
}

TEST(EffectOption, InitialEffectKeepsFittingColoursElseFillsTheFirstPalette) {
    const EffectOption two = option(Kind::breathing, {Palette::colors(2), Palette::colors(3)});
    const std::vector defaults{white, green, blue};
    struct Case {
        const EffectOption option;
        std::vector<RGB> kept;
        std::vector<RGB> expected;
    };
    // Kept colours survive whole when their count matches one of the palettes. Otherwise the first
    // palette sets the count: kept colours come first and the defaults fill the rest, so one red
    // for two places becomes red, white. When the defaults run out the list stays short: colors(9)
    // with one kept colour and three defaults gives four. A negative count gives an empty list.
    for (const auto& [opt, kept, expected] : {
             Case{two, {red}, {red, white}},                     // first palette's count
             Case{two, {red, blue, green}, {red, blue, green}},  // three fit
             Case{two, {}, {white, green}},
             Case{option(Kind::spectrum, {}), {red}, {}},             // no palettes
             Case{option(Kind::wave, {Palette::random}), {red}, {}},  // random first
             Case{option(Kind::fixed, {Palette::colors(4)}), {red}, {red, white, green, blue}},
             Case{option(Kind::fixed, {Palette::colors(9)}), {red}, {red, white, green, blue}},
             Case{option(Kind::fixed, {Palette::colors(-2)}), {red}, {}},  // nonsense count
         }) {
        const LightEffect effect = opt.initial(kept, defaults);
        EXPECT_EQ(effect.colors, expected) << kept.size();
        EXPECT_EQ(effect.kind, opt.kind());
        EXPECT_EQ(effect.speed, 1);
        EXPECT_FALSE(effect.isReversed || effect.isVertical);
    }
}

TEST(EffectOption, InitialSpeedNeedsSpeeds) {
    // An initial speed of 2 is passed with an empty speed list, and the empty list wins: the
    // effect starts without a speed.
    const EffectOption noSpeeds(Kind::fixed, {Palette::colors(1)}, {}, 2, Pace::speed, false,
                                false);
    EXPECT_EQ(noSpeeds.initialSpeed(), std::nullopt);
    EXPECT_EQ(noSpeeds.initial({red}, {}).speed, std::nullopt);
    EXPECT_EQ(option(Kind::fixed, {}).initialSpeed(), 1);
}

TEST(EffectSpeed, ScaleNamesThreeAndNumbersTheRest) {
    using S = EffectSpeed;
    // Only a scale of three has names, and the pace picks which set. Other lengths are numbered
    // from 1, and zero or a negative length gives an empty scale.
    EXPECT_EQ(S::scale(3, Pace::speed), (std::vector{S::slow, S::medium, S::fast}));
    EXPECT_EQ(S::scale(3, Pace::duration), (std::vector{S::short_, S::moderate, S::long_}));
    EXPECT_EQ(S::scale(2, Pace::speed), (std::vector{S::numbered(1), S::numbered(2)}));
    EXPECT_EQ(S::scale(1, Pace::duration), (std::vector{S::numbered(1)}));
    EXPECT_TRUE(S::scale(0, Pace::speed).empty());
    EXPECT_TRUE(S::scale(-1, Pace::speed).empty());
    EXPECT_EQ(S::scale(5, Pace::speed).back(), S::numbered(5));
    EXPECT_NE(S::numbered(3), S::numbered(2));
    EXPECT_EQ(S::numbered(3).number(), 3);
    EXPECT_EQ(S::slow.number(), std::nullopt);
}

TEST(LightEffect, PaletteFollowsTheColours) {
    EXPECT_EQ(LightEffect(Kind::wave).palette(), Palette::random);
    EXPECT_EQ(LightEffect(Kind::wave, {red, blue}).palette(), Palette::colors(2));
    // An effect without colours maps to random, not to colors(0), which is why an option offering
    // only colors(0) accepts nothing.
    EXPECT_NE(Palette::colors(0), Palette::random);
    const std::unordered_set<Palette> palettes{Palette::random, Palette::colors(0),
                                               Palette::colors(2), Palette::colors(2)};
    EXPECT_EQ(palettes.size(), 3u);
    // Adding or removing a kind means updating this count.
    EXPECT_EQ(allCases<Kind>().size(), 17u);
    EXPECT_EQ(fromText<Kind>("spiralRainbow"), Kind::spiralRainbow);
    EXPECT_EQ(fromText<Place>("Logo"), std::nullopt);
}

TEST(LightIdle, AcceptsAllowedTimesAndOfferedEffects) {
    // The time is 60 in a range of 0 to 900 with a step of 60. Breathing is the current idle
    // effect and is not in the offered list.
    const LightIdle idle(Adjustable(60, ClosedRange{0, 900}, 60, Unit::seconds), 0, Kind::breathing,
                         {Kind::off, Kind::spectrum});
    EXPECT_FALSE(idle.accepts(60, std::nullopt));  // an idle effect is set now
    // Breathing passes because it is the current effect, and 120 is two steps from 0.
    EXPECT_TRUE(idle.accepts(120, Kind::breathing));
    EXPECT_TRUE(idle.accepts(900, Kind::spectrum));
    // The nearest allowed times are 60 and 120.
    EXPECT_FALSE(idle.accepts(90, Kind::spectrum));  // off the grid
    EXPECT_FALSE(idle.accepts(60, Kind::wave));

    // Here the times come from a fixed list and there is no idle effect, so an unset effect is
    // fine while even off is refused, as it is not offered.
    const LightIdle plain(Adjustable(5, std::vector{1, 5, 10}, Unit::seconds), std::nullopt,
                          std::nullopt, {});
    EXPECT_TRUE(plain.accepts(10, std::nullopt));
    EXPECT_FALSE(plain.accepts(7, std::nullopt));
    EXPECT_FALSE(plain.accepts(10, Kind::off));

    // A device-reported empty option list or inverted range allows nothing.
    EXPECT_FALSE(LightIdle(Adjustable(5, std::vector<int>{}, Unit::seconds), 0, std::nullopt, {})
                     .accepts(5, std::nullopt));
    // The 5 is also the current time, so being current is not enough to be accepted. The step of 0
    // must not break the check either.
    EXPECT_FALSE(LightIdle(Adjustable(5, ClosedRange{10, 1}, 0, Unit::seconds), 0, std::nullopt, {})
                     .accepts(5, std::nullopt));
}

TEST(LightingState, NamesZonesByPlaceOrPosition) {
    // The ids 7 to 9 play no part in the names: unplaced zones are numbered by position, starting
    // at 1.
    LightingState state({LightingState::Zone(LightZone(7)), LightingState::Zone(LightZone(8)),
                         LightingState::Zone(LightZone(9))});
    EXPECT_EQ(state.names(),
              (std::vector{ZoneName::numbered(1), ZoneName::numbered(2), ZoneName::numbered(3)}));
    // Naming the middle zone does not renumber the rest; the last stays 3 because the named zone
    // still takes up a position.
    state.zones[1] = LightingState::Zone(LightZone(8, Place::logo));
    EXPECT_EQ(state.names(), (std::vector{ZoneName::numbered(1), ZoneName::place(Place::logo),
                                          ZoneName::numbered(3)}));
    EXPECT_TRUE(LightingState().isEmpty());
    EXPECT_FALSE(state.isEmpty());
}

TEST(LightingState, BrightnessRows) {
    const LightZone logo(1, Place::logo);
    const LightZone wheel(2, Place::wheel);
    const LightZone plain(3);
    using Zone = LightingState::Zone;

    // Equal choices, different values: one unnamed, mixed row showing the first value.
    const LightingState alike({Zone(logo, level(40)), Zone(wheel, level(60)), Zone(plain)});
    // The row covers two zones, as the third has no brightness of its own. It is marked mixed
    // because 40 and 60 differ.
    EXPECT_EQ(alike.brightnessRows(std::nullopt),
              (std::vector{BrightnessRow{{logo, wheel}, level(40), std::nullopt, true}}));

    // Different ranges: one named row per zone.
    const LightingState apart({Zone(logo, level(40)), Zone(plain, level(60, 255))});
    EXPECT_EQ(apart.brightnessRows(std::nullopt),
              (std::vector{BrightnessRow{{logo}, level(40), ZoneName::place(Place::logo), false},
                           BrightnessRow{{plain}, level(60, 255), ZoneName::numbered(2), false}}));

    // A selection keeps its zone; a single zone gives an unnamed row.
    EXPECT_EQ(apart.brightnessRows(plain),
              (std::vector{BrightnessRow{{plain}, level(60, 255), std::nullopt, false}}));
    // The selected zone is not part of this state, so there is no row, rather than a fallback to
    // all zones.
    EXPECT_TRUE(apart.brightnessRows(wheel).empty());
    EXPECT_TRUE(LightingState({Zone(logo)}).brightnessRows(std::nullopt).empty());

    // A device-wide brightness governs every zone and ignores the selection.
    const LightingState wide({Zone(logo, level(10)), Zone(plain)}, level(70));
    // The row lists both zones, including the one without its own brightness, and shows 70 instead
    // of the logo's 10.
    EXPECT_EQ(wide.brightnessRows(plain),
              (std::vector{BrightnessRow{{logo, plain}, level(70), std::nullopt, false}}));

    // Standard value and boundedness count as choices; the value does not.
    Adjustable standard = level(40);
    standard.standard = 50;
    Adjustable unbounded = level(40);
    unbounded.isBounded = false;
    // Each variant keeps the value 40 and the same range, yet the zones must not be merged into
    // one row, since a shared control could not represent both.
    for (const Adjustable& other : {standard, unbounded})
        EXPECT_EQ(LightingState({Zone(logo, level(40)), Zone(wheel, other)})
                      .brightnessRows(std::nullopt)
                      .size(),
                  2u);
}

TEST(LightZone, EqualityAndHashingCoverThePlace) {
    EXPECT_EQ(LightZone(1), LightZone(1));
    EXPECT_NE(LightZone(1), LightZone(1, Place::logo));
    EXPECT_NE(LightZone(1, Place::left), LightZone(1, Place::right));
    // Of four entries one is a repeat. A zone without a place and one placed as general count as
    // different, even with the same id.
    const std::unordered_set<LightZone> zones{LightZone(1), LightZone(1, Place::general),
                                              LightZone(1), LightZone(2)};
    EXPECT_EQ(zones.size(), 3u);
}
