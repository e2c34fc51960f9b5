/*
 * Checks the translation between Razer lighting values and the shared lighting form, with plain
 * values and no device. Zones and effects are converted both ways first, because the later tests
 * build on those two mappings. Then come the table of offered effects, the conversion that also
 * obeys this table, and the grouping of zones. The last test joins these parts: raw levels read
 * per zone become one state with a brightness, a shown effect and the offered effects for each
 * group.
 */
#include <gtest/gtest.h>

#include "razer_device/LightingModel.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using EffectKind = LightEffect::Kind;
using Place = LightZone::Place;
using Palette = EffectPalette;

namespace {

constexpr RGB red{255, 0, 0};
constexpr RGB blue{0, 0, 255};

// Allows raw ids that have no named constant, such as 0x20, which the grouping tests use as a zone
// without a place.
LightingZone zone(std::uint8_t raw) {
    return LightingZone{raw};
}

// The plain speed scale, used for the twelve wave positions in the option table.
std::vector<EffectSpeed> numbered(int count) {
    return EffectSpeed::scale(count, EffectPace::speed);
}

}  // namespace

TEST(LightingModel, ZonePlacesBothWays) {
    // 0x02 and 0x20 have no place, yet they must convert both ways without loss, because the id is
    // carried along.
    const std::pair<std::uint8_t, std::optional<Place>> places[] = {
        {0x00, Place::general},   {0x01, Place::wheel}, {0x04, Place::logo},
        {0x05, Place::backlight}, {0x0A, Place::base},  {0x10, Place::right},
        {0x11, Place::left},      {0x02, std::nullopt}, {0x20, std::nullopt},
    };
    for (const auto& [raw, where] : places) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(lightZone(zone(raw)), LightZone(raw, where));
        EXPECT_EQ(lightingZone(LightZone(raw, where)), zone(raw));
    }
    // Only the id counts on the way back.
    EXPECT_EQ(lightingZone(LightZone(0x05, Place::wheel)), LightingZone::backlight);
    // 255 is the last id that fits the raw byte. 256 has to be refused, since cutting it to eight
    // bits would give 0, the general zone. The whole device has no single raw zone either;
    // allZones resolves it.
    EXPECT_EQ(lightingZone(LightZone(255)), zone(255));
    EXPECT_EQ(lightingZone(LightZone(256)), std::nullopt);
    EXPECT_EQ(lightingZone(LightGroups::whole()), std::nullopt);
}

TEST(LightingModel, EffectsBothWays) {
    using E = LightingEffect;
    struct Case {
        E razer;
        LightEffect shared;
    };
    // Shared speeds are positions counted from 0, and the raw scales run differently. For a wave a
    // larger raw value is a lower position: 255 is 0 and 40 is 8. Reactive is the raw value less
    // one, so 4 is 3. Starlight is reversed, so 3 is 0. Random colours appear as an empty colour
    // list.
    const Case cases[] = {
        {E::fixed(blue), LightEffect(EffectKind::fixed, {blue})},
        {E::breathing(EffectColors::two(red, blue)),
         LightEffect(EffectKind::breathing, {red, blue})},
        {E::breathing(EffectColors::random()), LightEffect(EffectKind::breathing)},
        {E::wave(40, true), LightEffect(EffectKind::wave, {}, 8, true)},
        {E::wave(255, false), LightEffect(EffectKind::wave, {}, 0)},
        {E::reactive(blue, 4), LightEffect(EffectKind::reactive, {blue}, 3)},
        {E::starlight(EffectColors::one(blue), 3), LightEffect(EffectKind::starlight, {blue}, 0)},
        {E::off(), LightEffect(EffectKind::off)},
        {E::spectrum(), LightEffect(EffectKind::spectrum)},
    };
    // Each pair is checked in both directions, with no current effect given, so the raw speed
    // comes from the position alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.razer.parameters()));
        EXPECT_EQ(lightEffect(c.razer), c.shared);
        EXPECT_EQ(lightingEffect(c.shared, {}), c.razer);
    }
    // A speed read between listed ones shows as the nearest position.
    EXPECT_EQ(lightEffect(E::wave(42, false)).speed, 8);

    // Without a speed the kind's default; a wave keeps its direction.
    EXPECT_EQ(lightingEffect(LightEffect(EffectKind::wave, {}, std::nullopt, true), {}),
              E::wave(E::waveSpeed, true));
    // The kind's default speed fills the gap, and a missing colour for fixed is replaced in the
    // same way below.
    EXPECT_EQ(lightingEffect(LightEffect(EffectKind::reactive, {blue}), {}),
              E::reactive(blue, E::reactiveSpeed));
    EXPECT_EQ(lightingEffect(LightEffect(EffectKind::fixed), {}), E::fixed(E::defaultColor));

    // Out of range means refused, not clamped. Wave positions end at 11 and starlight positions at
    // 2, so 12 and 3 fail, as does -1. Two colours are the limit for breathing. Heartbeat and
    // automatic have no Razer counterpart here.
    const LightEffect refused[] = {
        LightEffect(EffectKind::heartbeat),
        LightEffect(EffectKind::automatic),
        LightEffect(EffectKind::breathing, {red, blue, red}),
        LightEffect(EffectKind::wave, {}, 12),
        LightEffect(EffectKind::wave, {}, -1),
        LightEffect(EffectKind::starlight, {blue}, 3),
        LightEffect(EffectKind::fixed, {blue}, 0),  // a kind without speeds
    };
    for (const LightEffect& shared : refused) {
        SCOPED_TRACE(toText(shared.kind));
        EXPECT_EQ(lightingEffect(shared, {}), std::nullopt);
    }
}

// A wave read at an unlisted raw speed keeps it while its position is left alone.
TEST(LightingModel, UntouchedUnlistedWaveSpeedSurvives) {
    using E = LightingEffect;
    const E current = E::wave(42, false);  // nearest listed speed 40, position 8
    // The checks below prove something only if 42 really is missing from the listed speeds, so the
    // test stops here otherwise.
    ASSERT_TRUE(current.hasUnlistedSpeed());
    // Position 8 is also what 42 shows as, so the speed counts as untouched and raw 42 stays,
    // although the direction changes. Without the current effect the result would be 40.
    EXPECT_EQ(lightingEffect(LightEffect(EffectKind::wave, {}, 8, true), {current}),
              E::wave(42, true));
    // Moving to position 7 is a real change, so the listed raw value 50 replaces 42. In the next
    // check the current speed is listed already, and 40 stays 40.
    EXPECT_EQ(lightingEffect(LightEffect(EffectKind::wave, {}, 7), {current}), E::wave(50, false));
    EXPECT_EQ(lightingEffect(LightEffect(EffectKind::wave, {}, 8), {E::wave(40, false)}),
              E::wave(40, false));

    // composes tells whether an effect as it was read can be built again from the options. An
    // unlisted wave speed does not stand in the way, as it survives the conversion above.
    const auto options = LightingEffect::Options::mouse();
    EXPECT_TRUE(composes(options, current));
    EXPECT_TRUE(composes(options, E::fixed(blue)));
    // The mouse offers no colour choice for breathing beyond one colour, nor reactive at all.
    EXPECT_FALSE(composes(options, E::breathing(EffectColors::random())));
    // The speed 2 is an ordinary one, so it is the kind that is refused here, not the value.
    EXPECT_FALSE(composes(options, E::reactive(blue, 2)));
    // A raw speed the shared form cannot carry.
    EXPECT_FALSE(composes(LightingEffect::Options::keyboard(), E::reactive(blue, 9)));
}

TEST(LightingModel, OptionTable) {
    const std::vector<Palette> one{Palette::colors(1)};
    // An empty colour list is accepted only where the random palette is offered, as for breathing
    // and starlight on a keyboard.
    const std::vector<Palette> choice{Palette::colors(1), Palette::colors(2), Palette::random};
    const std::vector<EffectSpeed> named{EffectSpeed::slow, EffectSpeed::medium, EffectSpeed::fast};
    const auto durations = EffectSpeed::scale(4, EffectPace::duration);
    // Kinds without speeds have an empty list and no default position. The wave starts at position
    // 8 of twelve and alone has the first of the two flags set, which fits the next test: a
    // reversed wave is accepted and a vertical one refused.
    const std::vector<EffectOption> mouse{
        EffectOption(EffectKind::off, {}, {}, std::nullopt, EffectPace::speed, false, false),
        EffectOption(EffectKind::fixed, one, {}, std::nullopt, EffectPace::speed, false, false),
        EffectOption(EffectKind::breathing, one, {}, std::nullopt, EffectPace::speed, false, false),
        EffectOption(EffectKind::spectrum, {}, {}, std::nullopt, EffectPace::speed, false, false),
        EffectOption(EffectKind::wave, {}, numbered(12), 8, EffectPace::speed, true, false),
    };
    // Reusing the mouse entries states that both devices offer the same off, fixed, spectrum and
    // wave. Breathing gains palettes, and reactive and starlight are added at the end.
    const std::vector<EffectOption> keyboard{
        mouse[0],
        mouse[1],
        EffectOption(EffectKind::breathing, choice, {}, std::nullopt, EffectPace::speed, false,
                     false),
        mouse[3],
        mouse[4],
        EffectOption(EffectKind::reactive, one, durations, 1, EffectPace::duration, false, false),
        EffectOption(EffectKind::starlight, choice, named, 1, EffectPace::speed, false, false),
    };
    EXPECT_EQ(effects(LightingEffect::Options::mouse()), mouse);
    EXPECT_EQ(effects(LightingEffect::Options::keyboard()), keyboard);
    // Durations are numbered from 1 while positions count from 0, so the default position 1 of
    // reactive is the entry numbered 2.
    EXPECT_EQ(durations,
              (std::vector<EffectSpeed>{EffectSpeed::numbered(1), EffectSpeed::numbered(2),
                                        EffectSpeed::numbered(3), EffectSpeed::numbered(4)}));
}

TEST(LightingModel, EffectThroughTheOptions) {
    using E = LightingEffect;
    const auto mouse = LightingEffect::Options::mouse();
    const auto keyboard = LightingEffect::Options::keyboard();
    struct Case {
        const char* name;
        LightingEffect::Options options;
        LightEffect effect;
        std::optional<E> expected;
    };
    // A setting the options do not offer makes the whole effect fail; it is not dropped quietly.
    // So a reversed fixed colour or a wave with colours gives nothing. Accepted speeds go through
    // the same scales as before: wave position 3 is raw 128, starlight position 2 is raw 1.
    const Case cases[] = {
        {"wave reversed", mouse, LightEffect(EffectKind::wave, {}, 3, true), E::wave(128, true)},
        {"reversed fixed", mouse, LightEffect(EffectKind::fixed, {blue}, std::nullopt, true),
         std::nullopt},
        {"fixed with a speed", keyboard, LightEffect(EffectKind::fixed, {blue}, 1), std::nullopt},
        {"vertical wave", mouse, LightEffect(EffectKind::wave, {}, 3, false, true), std::nullopt},
        {"two-colour breathing on a mouse", mouse, LightEffect(EffectKind::breathing, {red, blue}),
         std::nullopt},
        {"two-colour breathing on a keyboard", keyboard,
         LightEffect(EffectKind::breathing, {red, blue}),
         E::breathing(EffectColors::two(red, blue))},
        {"random starlight", keyboard, LightEffect(EffectKind::starlight, {}, 2),
         E::starlight(EffectColors::random(), 1)},
        {"reactive on a mouse", mouse, LightEffect(EffectKind::reactive, {blue}, 0), std::nullopt},
        {"wave with colours", mouse, LightEffect(EffectKind::wave, {blue}, 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike lightingEffect, this call also weighs the device's options, which is why
        // two-colour breathing passes for the keyboard and fails for the mouse.
        EXPECT_EQ(effect(c.options, c.effect, {}), c.expected);
    }
}

TEST(LightingModel, ZonesOfGroups) {
    const std::vector<LightingZone> generalAndOther{LightingZone::general, zone(0x20)};
    // Zone 0x20 has no place of its own, so it belongs to general where the device has that zone,
    // and one group resolves to both.
    EXPECT_EQ(allZones({LightZone(0, Place::general)}, generalAndOther),
              (std::vector<LightingZone>{LightingZone::general, zone(0x20)}));

    // Without a general zone, the unplaced 0x20 goes to the group for the whole device. That group
    // comes first in the result.
    const std::vector<LightingZone> wheelAndOther{zone(0x20), LightingZone::wheel};
    EXPECT_EQ(lightGroups(wheelAndOther).zones(),
              (std::vector<LightZone>{LightGroups::whole(), LightZone(0x01, Place::wheel)}));
    // The result follows the order of the requested groups, wheel first, not that of the device's
    // list. The whole-device group adds only the unplaced zone, so wheel does not appear twice.
    EXPECT_EQ(allZones({LightZone(0x01, Place::wheel), LightGroups::whole()}, wheelAndOther),
              (std::vector<LightingZone>{LightingZone::wheel, zone(0x20)}));

    // Asking for no group is valid and gives no zones. Asking for a group the device does not have
    // is an error, even if the raw zone exists: 0x20 is already part of general and cannot be
    // addressed alone.
    EXPECT_EQ(allZones({}, wheelAndOther), std::vector<LightingZone>{});
    EXPECT_EQ(allZones({LightZone(0x04, Place::logo)}, wheelAndOther),
              fail(PeripheralError::invalidValue));
    EXPECT_EQ(allZones({LightZone(0x20)}, generalAndOther), fail(PeripheralError::invalidValue));
    EXPECT_EQ(allZones({LightZone(0)}, {}), fail(PeripheralError::invalidValue));
}

TEST(LightingModel, StateOfLevels) {
    using E = LightingEffect;
    const auto options = LightingEffect::Options::mouse();
    const auto brightness = [](int value) {
        return Adjustable(value, ClosedRange{0, 255}, 1, Adjustable::Unit::portion);
    };
    // Each expected zone carries the full list of effects for the options, whatever effect it
    // shows.
    const auto zoneOf = [&](LightZone where, int value, std::optional<LightEffect> shown) {
        return LightingState::Zone(where, brightness(value), std::move(shown), effects(options));
    };
    const LightZone general(0, Place::general);
    struct Case {
        const char* name;
        std::vector<LightLevel> levels;
        std::vector<LightingState::Zone> zones;
    };
    // A group shows an effect only if its zones agree; one that differs or is missing leaves it
    // empty. Differing brightness still shows a value: general's 10, although 0x20 with 20 is
    // listed first. When the same zone is reported twice, the first brightness, 5, counts, and the
    // effect missing there is taken from the second level.
    const Case cases[] = {
        {"unplaced zone joins general",
         {{LightingZone::general, 10, E::spectrum()}, {zone(0x20), 10, E::spectrum()}},
         {zoneOf(general, 10, LightEffect(EffectKind::spectrum))}},
        {"differing brightness shows the first unit's",
         {{zone(0x20), 20, E::off()}, {LightingZone::general, 10, E::off()}},
         {zoneOf(general, 10, LightEffect(EffectKind::off))}},
        {"differing effects show none",
         {{LightingZone::general, 10, E::spectrum()}, {zone(0x20), 10, E::off()}},
         {zoneOf(general, 10, std::nullopt)}},
        {"a missing effect shows none",
         {{LightingZone::general, 10, E::spectrum()}, {zone(0x20), 10, std::nullopt}},
         {zoneOf(general, 10, std::nullopt)}},
        {"whole device first",
         {{LightingZone::wheel, 30, E::fixed(blue)}, {zone(0x20), 40, std::nullopt}},
         {zoneOf(LightGroups::whole(), 40, std::nullopt),
          zoneOf(LightZone(1, Place::wheel), 30, LightEffect(EffectKind::fixed, {blue}))}},
        {"first level of a zone counts",
         {{LightingZone::logo, 5, std::nullopt}, {LightingZone::logo, 6, E::off()}},
         {zoneOf(LightZone(4, Place::logo), 5, LightEffect(EffectKind::off))}},
        {"no levels", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Levels may arrive in any order, yet the whole-device group must come out ahead of the
        // wheel, and no levels give a state without zones.
        const LightingState state = lightingState(c.levels, options);
        EXPECT_EQ(state, LightingState(c.zones));
        // Levels say nothing about these parts of the state, so they have to stay unset.
        EXPECT_FALSE(state.brightness || state.idle || state.profile);
        EXPECT_FALSE(state.isVolatile || state.isLinked);
    }
}
