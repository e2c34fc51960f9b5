/*
 * Checks how one stored setting, picked by a Stored key, is written back from a DeviceState to a
 * device. Each test takes the state from fullState, sometimes changes its copy, and hands it with
 * a key to restore or restoreSent. The fake device notes its write calls as text, so a test
 * compares lists of strings that show the operation, its arguments and the order. Failures are
 * planted in the same script object that holds the calls.
 */
#include <gtest/gtest.h>

#include <set>

#include "peripherals/policies/Restore.h"
#include "tests/peripherals/StateFixtures.h"
#include "tests/support/FakeDevice.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using E = PeripheralError;
using Calls = std::vector<std::string>;

namespace {

using EveryWriter = FakeDevice<PointerDevice, RateDevice, PowerDevice, SensorDevice, SwitchDevice,
                               WheelDevice, IndicatorDevice, ProfileDevice, LightingDevice,
                               AnalogKeyDevice, AudioDevice, NamingDevice>;

// Builds a new device for each call, so the list holds the writes of this key alone. It is
// returned by value because the device ends with the function. The status is handed out only when
// the caller passes a pointer.
Calls restored(const Stored& key, const DeviceState& state, Status* result = nullptr) {
    EveryWriter device;
    const Status status = restore(device, key, state);
    if (result) *result = status;
    return device.script().calls;
}

}  // namespace

// Pairs keys with the exact writes expected from the full state. The three stage keys share one
// expected call, since active stage and stage list travel together in setDPIStages. The inputs key
// expects no write at all, yet still a successful status.
TEST(Restore, EveryKeyReachesItsOperation) {
    const std::vector<std::pair<Stored, Calls>> table{
        {Stored::pointer(PointerSetting::dpi), {"setDPI(800,none)"}},
        {Stored::pointer(PointerSetting::stageValues),
         {"setDPIStages(active:2,stages:2,profile:1)"}},
        {Stored::pointer(PointerSetting::activeStage),
         {"setDPIStages(active:2,stages:2,profile:1)"}},
        {Stored::pointer(PointerSetting::stageColors),
         {"setDPIStages(active:2,stages:2,profile:1)"}},
        {Stored::pointer(PointerSetting::liftOff), {"setLiftOff(1)"}},
        {Stored::pointer(PointerSetting::hold), {"setHoldStage(200,true)"}},
        {Stored::power(PowerSetting::powerOff), {"setPower(powerOff,600)"}},
        {Stored::powerSwitch(PowerSwitch::saving), {"setPower(saving,isOn:true)"}},
        {Stored::powerActive(PowerSetting::idle), {"setPowerActive(idle,true)"}},
        {Stored::sensor(SensorSetting::angleSnapping), {"setSensor(angleSnapping,0)"}},
        {Stored::switches(SwitchSetting::debounce), {"setSwitch(debounce,4)"}},
        {Stored::wheel(WheelSetting::freeSpin), {"setWheel(freeSpin,false)"}},
        {Stored::rate, {"setPollingRate(1000)"}},
        // No device-wide brightness: one write per zone that has one, in zone order.
        {Stored::brightness,
         {"setBrightness(50,zones:1,profile:1)", "setBrightness(70,zones:3,profile:1)"}},
        {Stored::effect, {"setEffect(zones:1,profile:1)", "setEffect(zones:2,profile:1)"}},
        {Stored::lightIdle, {"setLightIdle(120,profile:1)"}},
        {Stored::inputs, {}},
        {Stored::activeProfile, {"activateProfile(1)"}},
        {Stored::actuation, {"setActuation(15,profile:2)"}},
        {Stored::rapidTrigger, {"setRapidTrigger(profile:2)"}},
        {Stored::continuousRapidTrigger, {"setContinuousRapidTrigger(false,profile:2)"}},
        {Stored::snapTap, {"setSnapTap(profile:2)"}},
        {Stored::indicators, {"setIndicators(1)"}},
        {Stored::audio(AudioSetting::sidetone), {"setAudio(sidetone,3)"}},
        {Stored::deviceName, {"setDeviceName(Headset)"}},
    };
    // A set, so rows whose keys share a kind count once.
    std::set<Stored::Case> reached;
    for (const auto& [key, calls] : table) {
        Status result;
        EXPECT_EQ(restored(key, fullState(), &result), calls) << key.name();
        // Checked apart from the calls, because an empty list alone could also come from a failure
        // before the first write.
        EXPECT_TRUE(result.has_value()) << key.name();
        reached.insert(key.kind());
    }
    // Fails when a kind counted in caseCount has no row in the table, so a new kind needs a row
    // here.
    EXPECT_EQ(reached.size(), Stored::caseCount);
}

TEST(Restore, MissingValuesAndUnmetConditionsWriteNothing) {
    struct Case {
        const char* what;
        Stored key;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(DeviceState&);
    };
    // The changes take away what the key needs, except for motionSaving, where the state is used
    // as it comes. The brightness case has to clear every zone, as one zone with a value would
    // still cause a write.
    const std::vector<Case> cases{
        {"dpi not editable", Stored::pointer(PointerSetting::dpi),
         [](DeviceState& s) { s.pointer->editable.erase(PointerSetting::dpi); }},
        {"lift-off without level", Stored::pointer(PointerSetting::liftOff),
         [](DeviceState& s) { s.pointer->liftOff->level.reset(); }},
        {"no hold stage", Stored::pointer(PointerSetting::hold),
         [](DeviceState& s) { s.pointer->hold.reset(); }},
        {"no stages", Stored::pointer(PointerSetting::activeStage),
         [](DeviceState& s) { s.pointer->stages.reset(); }},
        {"no pointer", Stored::pointer(PointerSetting::dpi),
         [](DeviceState& s) { s.pointer.reset(); }},
        {"no idle entry", Stored::power(PowerSetting::idle),
         [](DeviceState& s) { s.power->settings.erase(PowerSetting::idle); }},
        {"no switch entry", Stored::powerSwitch(PowerSwitch::motionSaving), [](DeviceState&) {}},
        {"no lighting", Stored::effect, [](DeviceState& s) { s.lighting.reset(); }},
        {"no idle lighting", Stored::lightIdle, [](DeviceState& s) { s.lighting->idle.reset(); }},
        {"no zone brightness", Stored::brightness,
         [](DeviceState& s) {
             for (auto& zone : s.lighting->zones)
                 zone.brightness.reset();
         }},
        {"no snap tap", Stored::snapTap, [](DeviceState& s) { s.keys->snapTap.reset(); }},
        {"no name", Stored::deviceName, [](DeviceState& s) { s.name.reset(); }},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so one case's removal cannot be the reason another writes
        // nothing.
        DeviceState state = fullState();
        c.change(state);
        EveryWriter device;
        EXPECT_EQ(restoreSent(device, c.key, state), false) << c.what;
        // Backs up the returned false with the device's own record that nothing arrived.
        EXPECT_TRUE(device.script().calls.empty()) << c.what;
    }
}

// Unlike the DPI value, which is not written once it leaves the editable set, a power switch needs
// only its stored value.
TEST(Restore, ASwitchIsWrittenEvenWhenNotListedEditable) {
    DeviceState state = fullState();
    state.power->editableSwitches.clear();
    EXPECT_EQ(restored(Stored::powerSwitch(PowerSwitch::saving), state),
              (Calls{"setPower(saving,isOn:true)"}));
}

// Tries a device with one unrelated interface, then one with none against all keys. The state
// stays full, so a missing value is not what holds back the writes.
TEST(Restore, ADeviceWithoutTheCapabilityIsNotAnError) {
    FakeDevice<PointerDevice> pointerOnly;
    EXPECT_EQ(restoreSent(pointerOnly, Stored::effect, fullState()), false);
    FakeDevice<> bare;
    for (const Stored& key : Stored::all())
        EXPECT_EQ(restoreSent(bare, key, fullState()), false) << key.name();
    EXPECT_TRUE(pointerOnly.script().calls.empty());
    EXPECT_TRUE(bare.script().calls.empty());
}

TEST(Restore, DeviceWideBrightnessIsOneWriteForEveryZone) {
    DeviceState state = fullState();
    // With this value set, the zones' own 50 and 70 are passed over: a single write of 30 names
    // zones 1, 2 and 3, including zone 2, which gets no write when brightness is restored per
    // zone.
    state.lighting->brightness = Adjustable(30, ClosedRange{0, 100}, 1, Adjustable::Unit::percent);
    EXPECT_EQ(restored(Stored::brightness, state),
              (Calls{"setBrightness(30,zones:1 2 3,profile:1)"}));
}

TEST(Restore, AZoneFailureStopsTheLoopWithItsError) {
    DeviceState state = fullState();
    // Gives the third zone an effect to write. Without it the full state yields writes for zones 1
    // and 2 only, and the list would end there even if the loop ran on.
    state.lighting->zones[2].effect = LightEffect(LightEffect::Kind::wave);
    EveryWriter device;
    FakeScript& script = device.script();
    // Failures are keyed by operation name, without arguments, so one planted at the start would
    // already hit zone 1. The hook plants it when zone 2's call is noted, which counts on the fake
    // looking up failures after the hook has run.
    script.afterWrite = [&](const std::string& call) {
        if (call.starts_with("setEffect(zones:2")) script.failures["setEffect"] = {E::busy};
    };
    // The first zone's write succeeds, the second fails, the third is not tried.
    EXPECT_EQ(restore(device, Stored::effect, state), fail(E::busy));
    EXPECT_EQ(script.calls,
              (Calls{"setEffect(zones:1,profile:1)", "setEffect(zones:2,profile:1)"}));
}

// Even notSupported comes back as an error when a write reports it, whereas a device lacking the
// interface gives false and no error.
TEST(Restore, AFailedWriteIsPassedOnUnchanged) {
    for (E error : {E::unverified, E::timeout, E::notSupported}) {
        EveryWriter device;
        device.script().failures["setPollingRate"] = {error};
        EXPECT_EQ(restore(device, Stored::rate, fullState()), fail(error));
    }
}
