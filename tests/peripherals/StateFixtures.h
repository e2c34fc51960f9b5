/*
 * Builds one fixed device state with all its parts filled in, so that a test can start from it and
 * change or clear what it is about. fullState() assembles a new object on each call and returns it
 * by value, so a change made by one test does not reach another. The parts vary on
 * purpose-relevant points: optional pieces are present in some entries and absent in others, and
 * allowed values appear both as ranges and as lists.
 */
#pragma once
// A device state holding a value for every setting key, for the tests of restoring, chosen
// values and comparisons.
#include "peripherals/device/DeviceState.h"

namespace cobaltine::testing {

inline DPIRange fixtureRange() {
    return *DPIRange::make(100, {{26000, 50}});
}

inline DeviceState fullState() {
    DeviceState s;
    // Stage 1 has a single value and no colour, while stage 2 has a different second value, 900,
    // and a colour, so both shapes of a stage occur.
    PointerSettings pointer(800, DPIStages(2, {{1, 400}, {2, 800, 900, RGB{1, 2, 3}}}, 1),
                            fixtureRange());
    pointer.liftOff = LiftOffState{1, {LiftOffState::Height::low, LiftOffState::Height::high}};
    pointer.hold = HoldStage(200, true);
    pointer.editable = {PointerSetting::dpi, PointerSetting::stageValues,
                        PointerSetting::activeStage, PointerSetting::liftOff};
    s.pointer = pointer;
    s.rate = RateState{*PollingRate::make({125, 500, 1000}, 1000), true};

    PowerState power(
        {{PowerSetting::idle, Adjustable(60, ClosedRange{30, 300}, 30, Adjustable::Unit::seconds)},
         {PowerSetting::powerOff,
          Adjustable(600, ClosedRange{60, 900}, 60, Adjustable::Unit::seconds)}});
    // Only idle is marked active and switchable; powerOff has a time but appears in neither, so
    // the two settings differ in more than their numbers.
    power.switches = {{PowerSwitch::saving, true}};
    power.active = {{PowerSetting::idle, true}};
    power.switchable = {PowerSetting::idle};
    s.power = power;

    s.wheel = WheelState({{WheelSetting::freeSpin, false}});
    s.indicators =
        IndicatorState{{IndicatorMode::battery}, {IndicatorMode::battery, IndicatorMode::off}};
    s.profiles = ProfileState::derive(1, {1, 2}, std::vector<int>{1, 2, 3}, false, false, true,
                                      std::nullopt);

    // The zones cover three combinations: brightness with an effect, an effect without brightness,
    // and brightness without an effect.
    LightingState lighting(
        {LightingState::Zone(LightZone(1, LightZone::Place::logo),
                             Adjustable(50, ClosedRange{0, 100}, 1, Adjustable::Unit::percent),
                             LightEffect(LightEffect::Kind::spectrum)),
         LightingState::Zone(LightZone(2), std::nullopt, LightEffect(LightEffect::Kind::off)),
         LightingState::Zone(LightZone(3, LightZone::Place::wheel),
                             Adjustable(70, ClosedRange{0, 100}, 1, Adjustable::Unit::percent))},
        std::nullopt, false, 1);
    lighting.idle =
        LightIdle(Adjustable(120, std::vector<int>{60, 120}, Adjustable::Unit::seconds),
                  std::nullopt, LightEffect::Kind::breathing, {LightEffect::Kind::breathing});
    s.lighting = lighting;

    AnalogKeysState keys;
    // The travel of 15 lies inside the actuation range 1 to 40 set below, and 3 and 4 lie inside
    // the sensitivity range 1 to 20.
    keys.travel = Travel(15, RapidTrigger(true, 3, 4));
    keys.isContinuous = false;
    keys.snapTap = SnapTap::make(true, std::vector<int>{4, 7});
    keys.actuation = ClosedRange{1, 40};
    keys.sensitivity = ClosedRange{1, 20};
    keys.profile = 2;
    s.keys = keys;

    s.switches =
        SwitchState({{SwitchSetting::debounce,
                      Adjustable(4, std::vector<int>{2, 4, 8}, Adjustable::Unit::milliseconds)}});
    s.sensor = SensorState({{SensorSetting::angleSnapping, Adjustable::toggle(false, true)}});
    s.audio = AudioState(
        {{AudioSetting::sidetone, Adjustable(3, ClosedRange{0, 10}, 1, Adjustable::Unit::level)}});
    s.name = EditableName("Headset", 8);
    return s;
}

}  // namespace cobaltine::testing
