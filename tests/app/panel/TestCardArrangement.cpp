// The panel's card arrangement: availability per card, landing and placing, the drop marker and
// the context menu.
#include <gtest/gtest.h>

#include "app/panel/CardArrangement.h"
#include "app/state/AppState.h"

namespace cobaltine {
namespace {

using enum PanelCard;

// Checks the functions that decide which cards a device's panel shows and where a dragged or
// menu-moved card ends up. Small builders supply the input: a device of a given kind with chosen
// states filled in, and a column of card frames at known positions. The tests follow the
// arrangement from the visible cards to the landing index and marker of a drag, then to the order
// stored for an index, and last to what the menu offers. Shown cards and stored order are passed
// separately, because the stored order may also hold hidden cards.
DeviceStore::Device deviceOf(PeripheralKind kind, const std::function<void(DeviceState&)>& fill) {
    DeviceStore::Device device;
    device.kind = kind;
    fill(device.state);
    return device;
}

RateState rate() {
    // The result of make is dereferenced directly, so the values must be ones it accepts; the
    // current rate, 1000, is one of the three listed.
    return {*PollingRate::make({125, 500, 1000}, 1000), true};
}

TEST(CardArrangement, Availability) {
    struct Case {
        const char* name;
        DeviceStore::Device device;
        std::vector<PanelCard> shown;
    };
    const auto none = [](DeviceState&) {};
    const Case cases[] = {
        {"no states: an empty column", deviceOf(PeripheralKind::mouse, none), {}},
        {"keyboard polling goes on the keyboard card",
         deviceOf(PeripheralKind::keyboard, [](DeviceState& s) { s.rate = rate(); }),
         {keyboard}},
        {"mouse polling without pointer state: the pointer card",
         deviceOf(PeripheralKind::mouse, [](DeviceState& s) { s.rate = rate(); }),
         {pointer}},
        {"a headset's polling counts as a pointer's",
         deviceOf(PeripheralKind::headset, [](DeviceState& s) { s.rate = rate(); }),
         {pointer}},
        {"audio with only the prompt language: no card",
         deviceOf(PeripheralKind::headset,
                  [](DeviceState& s) {
                      // The audio state is present and not empty, yet no card is expected: the
                      // prompt language alone does not count towards the audio card.
                      s.audio = AudioState({{AudioSetting::promptLanguage,
                                             Adjustable(0, {0, 1}, Adjustable::Unit::level)}});
                  }),
         {}},
        {"audio with sidetone",
         deviceOf(PeripheralKind::headset,
                  [](DeviceState& s) {
                      s.audio = AudioState({{AudioSetting::sidetone,
                                             Adjustable(1, {0, 1}, Adjustable::Unit::level)}});
                  }),
         {audio}},
        {"a sensor without settings: no card",
         deviceOf(
             PeripheralKind::mouse,
             [](DeviceState& s) { s.sensor = SensorState(std::map<SensorSetting, Adjustable>{}); }),
         {}},
        {"every other state brings its card",
         deviceOf(PeripheralKind::mouse,
                  [](DeviceState& s) {
                      // Neither rate nor audio is filled, so the pointer and keyboard cards must
                      // come from the other states, and the audio card stays out of the expected
                      // list.
                      s.pointer = PointerSettings();
                      s.switches = SwitchState();
                      s.keys = AnalogKeysState();
                      s.lighting = LightingState();
                      s.wheel = WheelState();
                      // One setting is enough for the sensor card; the case above, with an empty
                      // map, expects none.
                      s.sensor = SensorState({{SensorSetting::angle,
                                               Adjustable::unbounded(0, Adjustable::Unit::level)}});
                      s.indicators = IndicatorState();
                      s.power = PowerState();
                  }),
         {pointer, keyboard, analog, lighting, wheel, sensor, receiver, power}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleCards(AppState::defaultCards(), c.device), c.shown) << c.name;
    }
}

// Three cards 100 tall, 8 apart, from the top of the column.
CardFrames column(const std::vector<PanelCard>& cards) {
    CardFrames frames;
    double top = 0;
    for (const PanelCard card : cards) {
        frames.byCard[card] = QRectF(0, top, 316, 100);
        // The height of 100 plus the gap of 8: three cards get the tops 0, 108 and 216 and the
        // bottoms 100, 208 and 316.
        top += 108;
    }
    return frames;
}

TEST(CardArrangement, LandingAndMarker) {
    const std::vector<PanelCard> cards{pointer, lighting, power};
    const CardFrames frames = column(cards);
    struct Case {
        const char* name;
        PanelCard card;
        double translation;
        int landing;
        std::optional<double> marker;
    };
    // The landing is an index among the other cards: how many of their centres lie above the moved
    // centre of the dragged one. Pointer moved by 100 has its centre at 150, short of 158, and
    // lands at 0; moved by 109 it is at 159 and lands at 1. Lighting moved by -107 is at 51, still
    // below 50, so it stays at 1. The marker sits in the middle of the gap of 8, hence the 4.
    const Case cases[] = {
        // The centres are 50, 158 and 266.
        {"short drag down: stays, marker 4 above the next card", pointer, 100, 0, 108 - 4},
        {"past the next centre", pointer, 109, 1, 216 - 4},
        {"the last card further down: at the end, 4 below the last other", power, 300, 2, 208 + 4},
        {"the last card to the top", power, -260, 0, -4},
        {"a middle card upward by less than the gap", lighting, -107, 1, 216 - 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(landing(c.card, c.translation, cards, frames), c.landing) << c.name;
        EXPECT_EQ(markerY(c.card, c.translation, cards, frames), c.marker) << c.name;
    }
}

TEST(CardArrangement, MarkerNeedsRecordedFramesAndOthers) {
    const std::vector<PanelCard> cards{pointer, lighting};
    CardFrames frames = column(cards);
    EXPECT_EQ(markerY(wheel, 0, cards, frames), std::nullopt);        // not recorded
    EXPECT_EQ(markerY(pointer, 0, {pointer}, frames), std::nullopt);  // alone
    // A recorded frame without height counts as no frame, so there is no marker even though
    // another card is there.
    frames.byCard[pointer].setHeight(0);
    EXPECT_EQ(markerY(pointer, 0, cards, frames), std::nullopt);
    // Cards without a recorded frame are not counted; a dragged card without one starts at 0.
    CardFrames partial;
    partial.byCard[lighting] = QRectF(0, 0, 316, 100);
    // The dragged card starts at 0 and moves to 60, past the centre of lighting at 50, so it lands
    // at 1. At 40 it lands at 0, and power, which has no frame, adds nothing.
    EXPECT_EQ(landing(pointer, 60, cards, partial), 1);
    EXPECT_EQ(landing(pointer, 40, {pointer, lighting, power}, partial), 0);
}

TEST(CardArrangement, PlacingPutsHiddenCardsBehind) {
    // A, B, C shown and D hidden, stored as A, D, B, C.
    const std::vector<PanelCard> stored{pointer, wheel, lighting, power};
    const std::vector<PanelCard> cards{pointer, lighting, power};
    EXPECT_EQ(placed(power, 0, cards, stored),
              (std::vector<PanelCard>{power, pointer, lighting, wheel}));
    EXPECT_EQ(placed(pointer, 0, cards, stored),
              (std::vector<PanelCard>{pointer, lighting, power, wheel}));
    // An index past the end is cut to the end: the two other cards come first, then the dragged
    // one, then the hidden one.
    EXPECT_EQ(placed(pointer, 7, cards, stored),
              (std::vector<PanelCard>{lighting, power, pointer, wheel}));
    EXPECT_EQ(moved(lighting, CardMove::up, cards, stored),
              (std::vector<PanelCard>{lighting, pointer, power, wheel}));
    // Down on the last card puts it back at the end and stores the hidden ones behind.
    EXPECT_EQ(moved(power, CardMove::down, cards, stored),
              (std::vector<PanelCard>{pointer, lighting, power, wheel}));
    // Up on the first card stores nothing.
    EXPECT_EQ(moved(pointer, CardMove::up, cards, stored), std::nullopt);
    // A negative index gives nothing to store, the same result as moving the first card up.
    EXPECT_EQ(placed(pointer, -1, cards, stored), std::nullopt);
}

TEST(CardArrangement, ContextMenu) {
    const auto defaults = AppState::defaultCards();
    const std::vector<PanelCard> cards{pointer, lighting, power};
    EXPECT_EQ(cardMenu(pointer, cards, defaults), (CardMenu{false, true, false}));
    EXPECT_EQ(cardMenu(lighting, cards, defaults), (CardMenu{true, true, false}));
    // The third flag turns true once the stored order differs from the default one. The shown
    // cards are passed unchanged, so power is still last here and can go up but not down.
    EXPECT_EQ(cardMenu(power, cards, *moved(power, CardMove::up, cards, defaults)),
              (CardMenu{true, false, true}));
    EXPECT_EQ(cardMenu(pointer, {pointer}, defaults), (CardMenu{false, false, false}));
}

}  // namespace
}  // namespace cobaltine
