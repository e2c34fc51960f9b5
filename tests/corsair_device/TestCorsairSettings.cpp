/*
 * Checks the power, sensor, switch and kept settings of CorsairPeripheral against a BragiEmulator
 * whose properties are plain numbers keyed by id. A test fills a Config, passes it to open, then
 * compares the state the driver reports with the properties the emulator holds after a write.
 * Emulator and driver share one FakeClock, so waits only move that clock forward. Several tests
 * pin the same rule: a setting that cannot be changed just now still shows its current value, as
 * its single choice.
 */
#include <gtest/gtest.h>

#include <memory>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "support/FakeClock.h"

namespace cobaltine::corsair {

class CorsairSettingsTest : public ::testing::Test {
  protected:
    using Config = BragiEmulator::Config;
    using Framing = BragiEmulator::Framing;

    // A wired Corsair mouse in device mode.
    static Config settingsConfig(Framing framing = Framing::sessions) {
        Config config;
        config.framing = framing;
        config.peripheral[0x0011] = 0x1B1C;
        config.peripheral[0x0012] = 0x2B1C;
        return config;
    }

    // Replaces both the emulator and the driver, so a reference returned by an earlier call
    // dangles after the next one. The Config comes in by value: a test can alter its own copy and
    // open it again, and writes to the device never reach that copy.
    CorsairPeripheral& open(Config config) {
        device = std::make_shared<BragiEmulator>(std::move(config));
        // The lambda holds its own shared_ptr to the clock, so the clock lives as long as the
        // emulator can call it. The driver below gets an equal lambda, which keeps both on one
        // time line.
        device->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        peripheral = std::make_unique<CorsairPeripheral>(
            device, 64, "M", false, true, nullptr, "unit",
            [clock = clock](Seconds span) { clock->advance(span); }, clock);
        return *peripheral;
    }

    // Made once per test and kept across calls to open, so a second device starts at the time the
    // first one reached.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<BragiEmulator> device;
    std::unique_ptr<CorsairPeripheral> peripheral;
};

TEST_F(CorsairSettingsTest, IdleTimeOffersTheChoicesWithTheCurrentOne) {
    auto config = settingsConfig();
    // The device counts in milliseconds and the driver in seconds: 120000 here is read as 120
    // below.
    config.peripheral[0x000E] = 120000;
    config.peripheral[0x000D] = 1;
    auto& mouse = open(config);
    auto state = mouse.powerState();
    ASSERT_TRUE(state.has_value()) << toText(state.error());
    const Adjustable& idle = state->settings.at(PowerSetting::idle);
    EXPECT_EQ(idle.value, 120);
    EXPECT_EQ(idle.values(), (std::vector<int>{60, 120, 180, 300, 600, 900, 1800}));
    EXPECT_EQ(idle.unit, Adjustable::Unit::seconds);
    EXPECT_FALSE(idle.standard.has_value());
    EXPECT_EQ(state->active.at(PowerSetting::idle), true);
    EXPECT_TRUE(state->switchable.contains(PowerSetting::idle));

    // Two different refusals: a setting this mouse lacks gives notSupported, while 45 seconds for
    // a setting it has gives invalidValue, because 45 is not among the choices.
    EXPECT_EQ(mouse.setPower(PowerSetting::powerOff, 600), fail(PeripheralError::notSupported));
    EXPECT_EQ(mouse.setPower(PowerSetting::idle, 45), fail(PeripheralError::invalidValue));
    ASSERT_TRUE(mouse.setPower(PowerSetting::idle, 300).has_value());
    // The write converts back to milliseconds, 300 * 1000.
    EXPECT_EQ(device->property(0, 0x000E), 300000u);
    // Switching idle off writes 0 to 0x000D and is separate from the duration: the 300 seconds set
    // above are still reported at the end of the test.
    ASSERT_TRUE(mouse.setPowerActive(PowerSetting::idle, false).has_value());
    EXPECT_EQ(device->property(0, 0x000D), 0u);

    // Outside device mode nothing is offered but the current value.
    device->setProperty(0, 0x0003, 2);
    auto held = mouse.powerState();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->settings.at(PowerSetting::idle).values(), std::vector<int>{300});
    EXPECT_TRUE(held->switchable.empty());
}

TEST_F(CorsairSettingsTest, SavingSleepWhileSavingIsOn) {
    // `saving` is the value of property 0x000B, or nullopt to leave it unset. `shown` is the
    // property that the idle time must be read from and written to.
    struct Case {
        std::optional<std::uint32_t> saving;
        std::uint16_t shown;
    };
    // With 0x000B at 1 the idle time comes from 0x0037, so 60000 reads as 60. With 0 or no value
    // it comes from 0x000E, so 600000 reads as 600.
    for (const auto& c : {Case{1, 0x0037}, Case{0, 0x000E}, Case{std::nullopt, 0x000E}}) {
        SCOPED_TRACE(c.shown);
        auto config = settingsConfig();
        config.peripheral[0x000E] = 600000;
        config.peripheral[0x0037] = 60000;
        if (c.saving) config.peripheral[0x000B] = *c.saving;
        auto& mouse = open(config);
        auto state = mouse.powerState();
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->settings.at(PowerSetting::idle).value, c.shown == 0x0037 ? 60 : 600);
        // The saving switch is offered whenever the property exists, also when it is 0.
        EXPECT_EQ(state->switches.contains(PowerSwitch::saving), c.saving.has_value());
        ASSERT_TRUE(mouse.setPower(PowerSetting::idle, 900).has_value());
        // The write must follow the read: 900 seconds go to the property just shown, otherwise the
        // user would change a time that is not in force.
        EXPECT_EQ(device->property(0, c.shown), 900000u);
    }
}

TEST_F(CorsairSettingsTest, WithoutSleepEnabledIdleCannotBeSwitched) {
    // The settings here leave 0x000D unset, so there is no on or off state to report and nothing
    // to switch.
    auto& mouse = open(settingsConfig());
    auto state = mouse.powerState();
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(state->active.empty());
    EXPECT_TRUE(state->switchable.empty());
    // A setting missing from `switchable` is also refused when written, so a caller that skips the
    // state check gets an error instead of a silent success.
    EXPECT_EQ(mouse.setPowerActive(PowerSetting::idle, false), fail(PeripheralError::invalidValue));
    EXPECT_EQ(mouse.setPower(PowerSwitch::motionSaving, true), fail(PeripheralError::invalidValue));
}

TEST_F(CorsairSettingsTest, SensorSettings) {
    auto config = settingsConfig();
    config.peripheral[0x0008] = 120;  // angle out of its range
    config.peripheral[0x0007] = 2;    // angle snapping with a value no toggle has
    config.peripheral[0x003C] = 3;
    auto& mouse = open(config);
    auto state = mouse.sensorState();
    ASSERT_TRUE(state.has_value()) << toText(state.error());
    // 120 lies outside 0 to 90, so the value is shown as it is and is the only choice.
    EXPECT_EQ(state->settings.at(SensorSetting::angle).values(), std::vector<int>{120});
    // A stored 2 counts as on, but the second argument is false here, unlike for motionSync below,
    // which does accept a write.
    EXPECT_EQ(state->settings.at(SensorSetting::angleSnapping), Adjustable::toggle(true, false));
    EXPECT_EQ(state->settings.at(SensorSetting::surface).values(), std::vector<int>{3});
    EXPECT_EQ(state->settings.at(SensorSetting::motionSync), Adjustable::toggle(false, true));
    EXPECT_FALSE(state->settings.contains(SensorSetting::rippleControl));
    EXPECT_EQ(mouse.setSensor(SensorSetting::angle, 91), fail(PeripheralError::invalidValue));
    // 4 is refused while 0x003B is unset, although it is one of the choices once that property is
    // 1.
    EXPECT_EQ(mouse.setSensor(SensorSetting::surface, 4), fail(PeripheralError::invalidValue));

    // Bringing the angle into range and setting 0x003B to 1 turns both single-choice settings into
    // full ones, without opening the device again.
    device->setProperty(0, 0x0008, 45);
    device->setProperty(0, 0x003B, 1);
    auto editable = mouse.sensorState();
    ASSERT_TRUE(editable.has_value());
    EXPECT_EQ(editable->settings.at(SensorSetting::angle),
              Adjustable(45, ClosedRange{0, 90}, 1, Adjustable::Unit::degrees));
    EXPECT_EQ(editable->settings.at(SensorSetting::surface),
              Adjustable(3, std::vector<int>{0, 1, 2, 3, 4, 5}, Adjustable::Unit::level, 0));
    EXPECT_EQ(mouse.setSensor(SensorSetting::angle, 91), fail(PeripheralError::invalidValue));
    EXPECT_EQ(mouse.setSensor(SensorSetting::angle, -1), fail(PeripheralError::invalidValue));
    // The range is closed: 90 is accepted, 91 and -1 are not.
    ASSERT_TRUE(mouse.setSensor(SensorSetting::angle, 90).has_value());
    EXPECT_EQ(device->property(0, 0x0008), 90u);
    ASSERT_TRUE(mouse.setSensor(SensorSetting::surface, 5).has_value());
    EXPECT_EQ(device->property(0, 0x003C), 5u);
    ASSERT_TRUE(mouse.setSensor(SensorSetting::motionSync, 1).has_value());
    EXPECT_EQ(device->property(0, 0x0113), 1u);
}

TEST_F(CorsairSettingsTest, WindowsKeyLock) {
    auto config = settingsConfig();
    config.peripheral[0x0045] = 1;
    auto& keyboard = open(config);
    auto state = keyboard.switchState();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->settings.at(SwitchSetting::winLock), Adjustable::toggle(true, true));
    // Taken before the write so that the next lines can show that setting the lock to the value it
    // already has changes nothing on the device.
    const int changes = device->stateChanges();
    ASSERT_TRUE(keyboard.setSwitch(SwitchSetting::winLock, 1).has_value());
    EXPECT_EQ(device->stateChanges(), changes);
    ASSERT_TRUE(keyboard.setSwitch(SwitchSetting::winLock, 0).has_value());
    EXPECT_EQ(device->property(0, 0x0045), 0u);
    EXPECT_EQ(keyboard.setSwitch(SwitchSetting::debounce, 1), fail(PeripheralError::invalidValue));

    auto mouseConfig = settingsConfig();
    // Removes the property even if a Config carries it from the start; without it the switch state
    // must be empty, not an error.
    mouseConfig.peripheral.erase(0x0045);
    // This replaces the driver behind `keyboard`, which must not be used from here on.
    auto empty = open(mouseConfig).switchState();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(CorsairSettingsTest, KeptFallsBackToHostModeValuesOnTheClassicFraming) {
    auto config = settingsConfig(Framing::classic);
    config.peripheral[0x000D] = 1;
    config.peripheral[0x000E] = 300000;
    // The emulator withholds these two properties outside host mode, so a plain read in device
    // mode cannot deliver the 300 seconds expected below.
    config.hiddenOutsideHost = {0x000D, 0x000E};
    config.files[0x6D60] = Bytes{7, 8, 9};
    auto& mouse = open(config);
    auto state = mouse.powerState();
    ASSERT_TRUE(state.has_value()) << toText(state.error());
    ASSERT_TRUE(state->settings.contains(PowerSetting::idle));
    EXPECT_EQ(state->settings.at(PowerSetting::idle).value, 300);
    ASSERT_TRUE(state->active.contains(PowerSetting::idle));
    EXPECT_EQ(state->active.at(PowerSetting::idle), true);
    auto kept = mouse.kept();
    ASSERT_TRUE(kept.has_value());
    // Two levels to check: the outer one says that the reading worked, the inner one that
    // something was kept.
    ASSERT_TRUE(kept->has_value());
    EXPECT_EQ((*kept)->effect, (Bytes{7, 8, 9}));
    // One value for each of the two hidden properties; the bytes of file 0x6D60 come back
    // separately as the effect.
    EXPECT_EQ((*kept)->values.size(), 2u);
    // Given back to device mode afterwards.
    EXPECT_EQ(device->property(0, 0x0003), 1u);

    // The sessions framing keeps nothing to itself that the driver reads.
    config.framing = Framing::sessions;
    auto& other = open(config);
    auto none = other.powerState();
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->settings.contains(PowerSetting::idle));
    EXPECT_EQ(other.kept().value_or(CorsairPeripheral::Hosted{}), std::nullopt);
}

}  // namespace cobaltine::corsair
