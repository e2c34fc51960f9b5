/*
 * Checks the lighting editor's logic without widgets: which zones a choice applies to, which
 * options and texts are offered, and which StoreAction an edit produces. A model is built from the
 * lighting state, the selected zone or none for all zones, the known effects by zone number, and
 * the locks. Edits start from the effect the model currently shows and change one part of it, so
 * the expected actions also spell out what must stay the same. Static helpers for colours,
 * percentages and text keys are tested directly. The language test is the one that touches shared
 * state, and it puts the previous language back.
 */
#include <gtest/gtest.h>

#include "app/cards/LightingEditorModel.h"
#include "app/localization/Language.h"
#include "app/localization/Tr.h"
#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine {
namespace {

using Kind = LightEffect::Kind;
using EditorModel = LightingEditorModel;

// The eight colours a user picks from, in their order.
const std::vector<RGB> colorList{{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                                 {0, 255, 255}, {0, 0, 255},   {160, 0, 255}, {255, 255, 255}};
// These repeat the first, second and last entries of colorList. The colour tests rely on orange
// being the next unused entry after red.
const RGB red{255, 0, 0};
const RGB orange{255, 128, 0};
const RGB white{255, 255, 255};

// Leaving out the palettes gives a single one-colour palette, whereas passing {} gives none at
// all, as the spectrum options below do.
EffectOption option(Kind kind, std::vector<EffectPalette> palettes = {EffectPalette::colors(1)},
                    std::vector<EffectSpeed> speeds = {}, EffectPace pace = EffectPace::speed,
                    bool hasDirection = false, bool hasAxis = false) {
    return {kind,   std::move(palettes), std::move(speeds), std::nullopt, pace, hasDirection,
            hasAxis};
}

const LightZone logo{1, LightZone::Place::logo};
const LightZone wheel{2, LightZone::Place::wheel};

// Each zone has its own brightness, and there is none for the lighting as a whole. Breathing takes
// one colour on the logo but two on the wheel, so the zones share the kind without sharing the
// option. Changing either palette would alter what the view of all zones offers.
LightingState twoZones(bool isLinked = false) {
    return LightingState(
        {LightingState::Zone(
             logo, Adjustable(128, ClosedRange{0, 255}, 1, Adjustable::Unit::level), std::nullopt,
             {option(Kind::fixed), option(Kind::breathing), option(Kind::spectrum, {})}),
         LightingState::Zone(wheel, Adjustable(60, ClosedRange{0, 255}, 1, Adjustable::Unit::level),
                             std::nullopt,
                             {option(Kind::fixed), option(Kind::spectrum, {}),
                              option(Kind::breathing, {EffectPalette::colors(2)})})},
        std::nullopt, false, std::nullopt, isLinked);
}

// When there is nothing to choose between, the selector stays empty and a write names all zones of
// the lighting. The linked case has an effect for zone 1 only, yet its writes still go to both
// zones.
TEST(LightingEditor, OneOrLinkedZonesHaveNoSelectorAndWriteToAll) {
    const LightingState one(
        {LightingState::Zone(logo, std::nullopt, std::nullopt, {option(Kind::fixed)})});
    const LightEffect fixed(Kind::fixed, {red});
    for (const auto& lighting : {one, twoZones(true)}) {
        const EditorModel model(lighting, std::nullopt, {{1, fixed}}, {});
        EXPECT_TRUE(model.selector().empty());
        std::vector<LightZone> all;
        for (const auto& zone : lighting.zones)
            all.push_back(zone.zone);
        EXPECT_EQ(model.set(fixed), StoreAction(StoreAction::SetEffect{fixed, all}));
        for (const auto& row : model.brightnessRows())
            EXPECT_EQ(EditorModel::commitBrightness(row, 10),
                      StoreAction(StoreAction::SetBrightness{10, all}));
    }
}

// An option is offered for all zones only if it is equal in both, not merely of the same kind. The
// zones report different effects here, fixed red and off, and the view takes the one of the first
// zone.
TEST(LightingEditor, AllZonesOfferOnlyEqualOptionsAndShowTheFirstZonesEffect) {
    const auto lighting = twoZones();
    const LightEffect logoEffect(Kind::fixed, {red});
    const EditorModel all(lighting, std::nullopt, {{1, logoEffect}, {2, LightEffect(Kind::off)}},
                          {});
    // The entry without a zone stands for all zones and comes first.
    EXPECT_EQ(all.selector(), (std::vector<EditorModel::ZoneEntry>{
                                  {std::nullopt, std::nullopt},
                                  {logo, ZoneName::place(LightZone::Place::logo)},
                                  {wheel, ZoneName::place(LightZone::Place::wheel)}}));
    std::vector<Kind> kinds;
    for (const auto& o : all.options())
        kinds.push_back(o.kind());
    EXPECT_EQ(kinds, (std::vector{Kind::fixed, Kind::spectrum}));  // breathing differs
    EXPECT_EQ(all.effect(), logoEffect);

    // A selected zone uses its own full option list, including the breathing option that the
    // common list drops. It does not borrow the effect known for the logo.
    const EditorModel selected(lighting, wheel, {{1, logoEffect}}, {});
    EXPECT_EQ(selected.zones(), std::vector{wheel});
    EXPECT_EQ(selected.effect(), std::nullopt);  // nothing reported or remembered for zone 2
    EXPECT_EQ(selected.options().size(), 3U);

    // Zone 9 is not in the lighting, as when a selection outlives its zone. The model then comes
    // out empty and does not fall back to all zones, so an edit cannot reach zones the user did
    // not pick.
    const EditorModel gone(lighting, LightZone(9), {{1, logoEffect}}, {});
    EXPECT_TRUE(gone.zones().empty());
    EXPECT_TRUE(gone.options().empty());
    EXPECT_EQ(gone.effect(), std::nullopt);
}

// The label of the speed row follows the option's pace, not the sort of speeds it lists: the
// numbered option is built with a duration pace and so gets the duration key.
TEST(LightingEditor, SpeedTexts) {
    const auto named =
        option(Kind::breathing, {}, {EffectSpeed::slow, EffectSpeed::medium, EffectSpeed::fast});
    const auto durations = option(Kind::breathing, {},
                                  {EffectSpeed::short_, EffectSpeed::moderate, EffectSpeed::long_},
                                  EffectPace::duration);
    std::vector<EffectSpeed> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(EffectSpeed::numbered(i));
    const auto numbered = option(Kind::wave, {}, ten, EffectPace::duration);

    EXPECT_FALSE(EditorModel::isNumbered(named));
    EXPECT_FALSE(EditorModel::isNumbered(option(Kind::fixed)));
    EXPECT_TRUE(EditorModel::isNumbered(numbered));
    EXPECT_EQ(EditorModel::paceKey(named), "effect.speed");
    EXPECT_EQ(EditorModel::paceKey(durations), "effect.duration");
    EXPECT_EQ(EditorModel::paceKey(numbered), "effect.duration");
    // Named speeds have a translation key. A numbered speed has none, so the caller has to show
    // its number itself.
    const std::vector<std::pair<EffectSpeed, std::optional<std::string>>> keys{
        {EffectSpeed::slow, "speed.slow"},          {EffectSpeed::medium, "speed.medium"},
        {EffectSpeed::fast, "speed.fast"},          {EffectSpeed::short_, "duration.short"},
        {EffectSpeed::moderate, "duration.medium"}, {EffectSpeed::long_, "duration.long"},
        {EffectSpeed::numbered(4), std::nullopt},
    };
    for (const auto& [speed, key] : keys)
        EXPECT_EQ(EditorModel::speedKey(speed), key);
}

// A new effect keeps as many of the current colours as the palette allows and is filled up from
// the colour list. The other parts of the effect, such as speed 1 here, carry over when only the
// palette or a colour changes.
TEST(LightingEditor, ChoosingAKindAndItsColours) {
    const auto lighting = twoZones();
    const auto breathing =
        option(Kind::breathing, {EffectPalette::colors(1), EffectPalette::colors(3)});

    // No effect yet: the new effect starts from red.
    const EditorModel empty(lighting, logo, {}, {});
    // The option offers one or three colours and its first palette counts, so a single colour is
    // needed: the first in the list, red.
    EXPECT_EQ(empty.choose(breathing, colorList),
              StoreAction(StoreAction::SetEffect{LightEffect(Kind::breathing, {red}), {logo}}));

    const EditorModel model(lighting, logo, {{1, LightEffect(Kind::breathing, {red, white}, 1)}},
                            {});
    // Three colours are needed and two exist. Red and white stay in place, and the gap is filled
    // with the first list entry not yet used: red is taken, so it is orange.
    EXPECT_EQ(model.choosePalette(EffectPalette::colors(3), colorList),
              StoreAction(StoreAction::SetEffect{
                  LightEffect(Kind::breathing, {red, white, orange}, 1), {logo}}));
    // A random palette has no colours of its own, so the list is emptied while the speed stays.
    EXPECT_EQ(model.choosePalette(EffectPalette::random, colorList),
              StoreAction(StoreAction::SetEffect{LightEffect(Kind::breathing, {}, 1), {logo}}));
    // Colour positions count from zero, so 1 replaces white, the second colour.
    EXPECT_EQ(model.chooseColor(1, orange),
              StoreAction(
                  StoreAction::SetEffect{LightEffect(Kind::breathing, {red, orange}, 1), {logo}}));
    EXPECT_EQ(model.chooseSpeed(2), StoreAction(StoreAction::SetEffect{
                                        LightEffect(Kind::breathing, {red, white}, 2), {logo}}));
    // Repeated colours stay repeated; the list is cut to the count.
    EXPECT_EQ(EditorModel::colors(3, {red, red}, colorList), (std::vector{red, red, orange}));
    EXPECT_EQ(EditorModel::colors(1, {red, white}, colorList), (std::vector{red}));
    EXPECT_EQ(EditorModel::paletteKey(EffectPalette::random), "effect.colors.random");
    EXPECT_EQ(EditorModel::paletteKey(EffectPalette::colors(2)), "effect.colors.two");
    // A count without a key gives no value instead of a wrong text, and the caller has to write
    // the number itself.
    EXPECT_EQ(EditorModel::paletteKey(EffectPalette::colors(5)), std::nullopt);
}

// The colour counts read in one form, as digits, in every language: no "One Two 3".
TEST(LightingEditor, ColourCountsReadAsDigitsInEveryLanguage) {
    // The folder is declared first because the defaults work inside it and the language uses the
    // defaults; destruction then runs in the opposite order.
    testing::TemporaryFolder folder;
    Defaults defaults(folder.root());
    Language language(defaults, {.uiLanguages = {"en"}, .systemLocale = QLocale::c()});
    // tr reads the shared language, so the local one is installed for the loop and the previous
    // one is kept for restoring.
    Language* previous = Language::setShared(&language);
    for (const auto& [code, name] : Language::names) {
        language.setCode(std::string(code));
        std::vector<std::string> shown;
        for (int count = 1; count <= 3; ++count) {
            const auto key = EditorModel::paletteKey(EffectPalette::colors(count));
            // A count without a key falls back to plain digits, so what is compared is the text a
            // user would read, whichever way it came about.
            shown.push_back(key ? cobaltine::tr(*key).toStdString() : std::to_string(count));
        }
        // This check must not end the test early: leaving before the restore below would keep the
        // shared pointer on a language that no longer exists.
        EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3"})) << code;
    }
    Language::setShared(previous);
}

// A direction is one number made of two flags: the first adds 1, the second adds 2. Both set gives
// 3; choosing 2 clears the first flag and keeps the second, and choosing 1 does the reverse. The
// arrows are listed in that same order, so an arrow's position is its direction number.
TEST(LightingEditor, Directions) {
    const auto lighting = twoZones();
    const EditorModel model(lighting, logo,
                            {{1, LightEffect(Kind::wave, {red}, std::nullopt, true, true)}}, {});
    EXPECT_EQ(model.direction(), 3);
    EXPECT_EQ(model.chooseDirection(2),
              StoreAction(StoreAction::SetEffect{
                  LightEffect(Kind::wave, {red}, std::nullopt, false, true), {logo}}));
    EXPECT_EQ(model.chooseDirection(1),
              StoreAction(StoreAction::SetEffect{
                  LightEffect(Kind::wave, {red}, std::nullopt, true, false), {logo}}));
    EXPECT_EQ(EditorModel::directions(option(Kind::wave, {}, {}, EffectPace::speed, true, true)),
              (std::vector<std::string>{"\u2192", "\u2190", "\u2193", "\u2191"}));
    // Without an axis only the first flag is left, so there are two entries, and this effect shows
    // them as turning arrows.
    EXPECT_EQ(EditorModel::directions(option(Kind::spiralRainbow, {}, {}, EffectPace::speed, true)),
              (std::vector<std::string>{"\u21bb", "\u21ba"}));
}

// 128 of 255 is 50.2 percent and shows as 50. A range with equal ends has no width to divide by,
// so it has to give 0.
TEST(LightingEditor, BrightnessPercentAndRelease) {
    EXPECT_EQ(EditorModel::percent(128, {0, 255}), 50);
    EXPECT_EQ(EditorModel::percent(1, {0, 1}), 100);
    EXPECT_EQ(EditorModel::percent(0, {0, 0}), 0);

    const BrightnessRow row{{logo},
                            Adjustable(40, ClosedRange{0, 100}, 1, Adjustable::Unit::level),
                            std::nullopt,
                            false};
    // Without a draft the stored value 40 is used; a draft of 72.6 is rounded to the nearest
    // allowed value, 73.
    EXPECT_EQ(EditorModel::working(row.brightness, std::nullopt), 40);
    EXPECT_EQ(EditorModel::working(row.brightness, 72.6), 73);
    // Released where it was: written all the same.
    EXPECT_EQ(EditorModel::commitBrightness(row, 40.2),
              StoreAction(StoreAction::SetBrightness{40, {logo}}));
}

// A slider can stop between steps, but only multiples of 10 are allowed. 253 goes to 250 and 244
// to 240. 255 must end at 250, since the next step, 260, lies beyond the range.
TEST(LightingEditor, BrightnessOffTheStepGridCommitsAnAllowedValue) {
    const BrightnessRow row{{logo},
                            Adjustable(100, ClosedRange{0, 255}, 10, Adjustable::Unit::level),
                            std::nullopt,
                            false};
    EXPECT_EQ(EditorModel::commitBrightness(row, 255.0),
              StoreAction(StoreAction::SetBrightness{250, {logo}}));
    EXPECT_EQ(EditorModel::commitBrightness(row, 253.0),
              StoreAction(StoreAction::SetBrightness{250, {logo}}));
    EXPECT_EQ(EditorModel::commitBrightness(row, 244.0),
              StoreAction(StoreAction::SetBrightness{240, {logo}}));
    // The percentage is taken from the adjusted value: 250 of 255 gives 98, matching what would be
    // written and not the handle's position.
    EXPECT_EQ(EditorModel::percent(EditorModel::working(row.brightness, 255.0), {0, 255}), 98);
}

TEST(LightingEditor, IdleRowsAndLocks) {
    const LightIdle idle(Adjustable(0, std::vector{0, 60, 300}, Adjustable::Unit::seconds), 0,
                         Kind::breathing, {Kind::off, Kind::breathing});
    // A timeout of 0 means the lights never go idle and has its own text; 60 has no fixed key.
    EXPECT_EQ(EditorModel::idleKey(idle, 0), "lighting.idle.never");
    EXPECT_EQ(EditorModel::idleKey(idle, 60), std::nullopt);
    // Timeout and effect are written together, so changing one has to carry the other along:
    // breathing stays with the new timeout, and the timeout 0 stays with the new effect.
    EXPECT_EQ(EditorModel::setIdleTimeout(idle, 300),
              StoreAction(StoreAction::SetLightIdle{300, Kind::breathing}));
    EXPECT_EQ(EditorModel::setIdleEffect(idle, Kind::off),
              StoreAction(StoreAction::SetLightIdle{0, Kind::off}));

    const auto lighting = twoZones();
    const EditorModel unlocked(lighting, std::nullopt, {}, {});
    EXPECT_EQ(unlocked.effectLock(), std::nullopt);
    EXPECT_EQ(unlocked.brightnessLock(), std::nullopt);
    EXPECT_EQ(unlocked.idleLock(), std::nullopt);
    // Locks are looked up per stored setting, so a lock on brightness must leave the effect free.
    const EditorModel locked(lighting, std::nullopt, {}, {{Stored::brightness, Lock::unproven}});
    EXPECT_EQ(locked.brightnessLock(), Lock::unproven);
    EXPECT_EQ(locked.effectLock(), std::nullopt);
}

TEST(LightingEditor, ZoneTexts) {
    // The key does not contain the number 2, so the number has to be put into the text separately.
    EXPECT_EQ(EditorModel::zoneKey(ZoneName::numbered(2)), "zone.numbered");
    EXPECT_EQ(EditorModel::zoneKey(ZoneName::place(LightZone::Place::backlight)), "zone.backlight");
    EXPECT_EQ(EditorModel::effectKey(Kind::spiralRainbow), "effect.spiralRainbow");
}

}  // namespace
}  // namespace cobaltine
