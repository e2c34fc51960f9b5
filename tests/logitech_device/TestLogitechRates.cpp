// The power timers and report rate of a Logitech mouse against the HID++ emulator: timers from
// the active profile sector, the rate lists of both rate features, host-mode and onboard writes,
// and the writes a device refuses or does not take.
#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>

#include "peripherals/contract/JobCancellation.h"
#include "tests/logitech_device/EmulatedMouse.h"

namespace cobaltine::logitech {
namespace {

using RateEmulator = LogitechEmulator;

void changeRateModel(EmulatedMouse& unit, const std::function<void(RateEmulator::Model&)>& change) {
    auto model = unit.model();
    change(model);
    unit.device->setModel(unit.index, std::move(model));
    unit.connect();
}

void withRateFeature(RateEmulator::Model& m, std::uint16_t feature) {
    m.features.push_back(feature);
}

TEST(LogitechRates, TimersComeFromTheActiveProfile) {
    EmulatedMouse unit;
    // The standard profile holds 0x2C 0x01 at bytes 44 and 45, and 600 s at 46.
    const Bytes sector = unit.memory(0x0001);
    ASSERT_EQ(Bytes(sector.begin() + 44, sector.begin() + 46), (Bytes{0x2C, 0x01}));
    const auto state = valueOf(unit.mouse->powerState());
    ASSERT_TRUE(state.settings.contains(PowerSetting::idle));
    EXPECT_EQ(state.settings.at(PowerSetting::idle).value, 300);
    EXPECT_EQ(state.settings.at(PowerSetting::powerOff).value, 600);
    EXPECT_FALSE(state.settings.contains(PowerSetting::lowBattery));

    // Idle not below power-off, and a value not offered: refused before any write.
    EXPECT_EQ(unit.mouse->setPower(PowerSetting::idle, 900), fail(PeripheralError::invalidValue));
    EXPECT_EQ(unit.mouse->setPower(PowerSetting::idle, 301), fail(PeripheralError::invalidValue));
    EXPECT_EQ(unit.mouse->setPower(PowerSetting::lowBattery, 5),
              fail(PeripheralError::notSupported));
    EXPECT_EQ(unit.device->writeCount(), 0);

    ASSERT_EQ(unit.mouse->setPower(PowerSetting::idle, 120), ok());
    EXPECT_EQ(unit.memory(0x0001)[44], 120);
    EXPECT_EQ(valueOf(unit.mouse->powerState()).settings.at(PowerSetting::idle).value, 120);

    // Host mode: no timers.
    changeRateModel(unit, [](RateEmulator::Model& m) { m.isOnboard = false; });
    EXPECT_TRUE(valueOf(unit.mouse->powerState()).settings.empty());
}

// The unit's other link shortens both timers after this link read them: an idle time the timers
// this link read allow, but not below the power-off time the mouse now holds, is refused before
// any write. It used to be checked against the timers last read, and written.
TEST(LogitechRates, ATimerIsCheckedAgainstTheOtherTimerTheMouseHoldsNow) {
    EmulatedMouse unit;
    const auto read = valueOf(unit.mouse->powerState());
    ASSERT_EQ(read.settings.at(PowerSetting::idle).value, 300);
    ASSERT_EQ(read.settings.at(PowerSetting::powerOff).value, 600);
    LogitechMouse other(unit.device, std::make_shared<OriginalFiles>(unit.folder.store() / "other"),
                        unit.clock);
    ASSERT_EQ(other.setPower(PowerSetting::idle, 120), ok());
    ASSERT_EQ(other.setPower(PowerSetting::powerOff, 300), ok());
    const Bytes held = unit.memory(0x0001);

    EXPECT_EQ(unit.mouse->setPower(PowerSetting::idle, 300), fail(PeripheralError::invalidValue));
    EXPECT_EQ(unit.memory(0x0001), held);
}

TEST(LogitechRates, RateListsAndCurrentRates) {
    struct Case {
        const char* what;
        std::function<void(RateEmulator::Model&)> change;
        std::optional<std::vector<int>> options;
        int hertz = 0;
    };
    const std::vector<Case> cases{
        {"extended mask 00 4F",
         [](RateEmulator::Model& m) {
             withRateFeature(m, RateEmulator::extendedReportRateID);
             m.isOnboard = false;
         },
         std::vector<int>{125, 250, 500, 1000, 8000}, 1000},
        {"extended index 7",
         [](RateEmulator::Model& m) {
             withRateFeature(m, RateEmulator::extendedReportRateID);
             m.isOnboard = false;
             m.rateIndex = 7;
         },
         std::nullopt},
        {"interval mask 8B",
         [](RateEmulator::Model& m) {
             withRateFeature(m, RateEmulator::reportRateID);
             m.interval = 2;
         },
         std::vector<int>{125, 250, 500, 1000}, 500},
        {"interval 0",
         [](RateEmulator::Model& m) {
             withRateFeature(m, RateEmulator::reportRateID);
             m.interval = 0;
         },
         std::nullopt},
        {"no rate feature", [](RateEmulator::Model&) {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedMouse unit;
        changeRateModel(unit, c.change);
        const auto rate = valueOf(unit.mouse->polling());
        ASSERT_EQ(rate.has_value(), c.options.has_value());
        EXPECT_EQ(valueOf(unit.mouse->rateState()).has_value(), c.options.has_value());
        if (!rate) continue;
        EXPECT_EQ(rate->listed(), *c.options);
        EXPECT_EQ(rate->hertz, c.hertz);
    }
}

TEST(LogitechRates, HostModeRatesGoToTheSensor) {
    EmulatedMouse unit;
    changeRateModel(unit, [](RateEmulator::Model& m) {
        withRateFeature(m, RateEmulator::extendedReportRateID);
        m.isOnboard = false;
    });
    ASSERT_EQ(unit.mouse->setPollingRate(*PollingRate::make({}, 8000)), ok());
    EXPECT_EQ(unit.model().rateIndex, 6);
    EXPECT_EQ(unit.mouse->setRate(2000, false), fail(PeripheralError::invalidValue));
    unit.device->setFaults({.reportsRate = 6});
    EXPECT_EQ(unit.mouse->setRate(125, false), fail(PeripheralError::unverified));

    EmulatedMouse interval;
    changeRateModel(interval, [](RateEmulator::Model& m) {
        withRateFeature(m, RateEmulator::reportRateID);
        m.isOnboard = false;
    });
    ASSERT_EQ(interval.mouse->setRate(250, false), ok());
    EXPECT_EQ(interval.model().interval, 4);
    // In onboard mode the profile holds only an extended rate index.
    changeRateModel(interval, [](RateEmulator::Model& m) { m.isOnboard = true; });
    EXPECT_EQ(interval.mouse->setRate(500, false), fail(PeripheralError::notSupported));
}

TEST(LogitechRates, OnboardRatesGoIntoTheByteOfTheConnection) {
    struct Case {
        const char* what;
        std::shared_ptr<RateEmulator> device;
        std::uint8_t at;
        std::size_t written;
        std::size_t kept;
    };
    for (const Case& c : {Case{"direct", RateEmulator::direct(), 0xFF, 1, 0},
                          Case{"receiver", RateEmulator::receiver(), 1, 0, 1}}) {
        SCOPED_TRACE(c.what);
        EmulatedMouse unit(c.device, c.at);
        changeRateModel(unit, [](RateEmulator::Model& m) {
            withRateFeature(m, RateEmulator::extendedReportRateID);
            m.rateMask = 0x005F;
        });
        const Bytes before = unit.memory(0x0001);
        ASSERT_EQ(unit.mouse->setPollingRate(*PollingRate::make({}, 2000)), ok());
        EXPECT_EQ(unit.memory(0x0001)[c.written], 4);
        EXPECT_EQ(unit.memory(0x0001)[c.kept], before[c.kept]);
        EXPECT_TRUE(OnboardProfile::isSealed(unit.memory(0x0001)));
        EXPECT_EQ(valueOf(unit.mouse->polling())->hertz, 2000);
    }

    // A rate that does not take: the old sector goes back.
    EmulatedMouse unit;
    changeRateModel(unit, [](RateEmulator::Model& m) {
        withRateFeature(m, RateEmulator::extendedReportRateID);
    });
    const Bytes before = unit.memory(0x0001);
    unit.device->setFaults({.reportsRate = 1});
    EXPECT_EQ(unit.mouse->setRate(1000, false), fail(PeripheralError::unverified));
    EXPECT_GT(unit.onboard(6).size(), 1u);
    EXPECT_EQ(unit.memory(0x0001), before);

    // A factory profile running: shown, not editable, refused.
    unit.device->setFaults({});
    changeRateModel(unit, [](RateEmulator::Model& m) { m.activeProfile = {0x01, 0x01}; });
    const auto state = valueOf(unit.mouse->rateState());
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->isEditable);
    EXPECT_EQ(unit.mouse->setPollingRate(*PollingRate::make({}, 1000)),
              fail(PeripheralError::invalidValue));
}

// A probe's rate resend that cannot send the rate it reads refuses before any write, and says that
// nothing was sent: asked to stop, it answers `cancelled`, so the stopped probe ends at once. In
// onboard mode with only the interval feature (the profile holds only an extended rate index), on
// a factory profile (not editable) and for a rate the mouse does not list.
TEST(LogitechRates, ARateResendThatCannotBeSentRefusesWithNothingSent) {
    const struct {
        const char* what;
        std::function<void(RateEmulator::Model&)> change;
        int hertz;
        PeripheralError error;
    } cases[] = {
        {"the interval feature in onboard mode",
         [](RateEmulator::Model& m) { withRateFeature(m, RateEmulator::reportRateID); }, 1000,
         PeripheralError::notSupported},
        {"a factory profile running",
         [](RateEmulator::Model& m) {
             withRateFeature(m, RateEmulator::extendedReportRateID);
             m.activeProfile = {0x01, 0x01};
         },
         250, PeripheralError::invalidValue},
        {"a rate not listed",
         [](RateEmulator::Model& m) { withRateFeature(m, RateEmulator::extendedReportRateID); },
         2000, PeripheralError::invalidValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedMouse unit;
        changeRateModel(unit, c.change);
        EXPECT_EQ(unit.mouse->setRate(c.hertz, true), fail(c.error));
        std::stop_source stop;
        stop.request_stop();
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(unit.mouse->setRate(c.hertz, true), fail(PeripheralError::cancelled));
        EXPECT_EQ(unit.device->writeCount(), 0);
    }
}

}  // namespace
}  // namespace cobaltine::logitech
