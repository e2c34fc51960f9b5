// Setting writes of the channel against emulated devices: argument checks before anything is
// sent, the active profile, verified writes, and the persistent settings.
#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "peripherals/device/PutBackExpectation.h"
#include "peripherals/device/UserMoves.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/PointerCommands.h"
#include "tests/razer_device/ChannelFixtures.h"
#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/PressingTransport.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using testing::twoProfiles;
using testing::without;
using Model = RazerEmulator::Model;
using Setting = RazerEmulator::Setting;
using CommandID = RazerEmulator::CommandID;

PollingRate rate(PollingKind kind, int hertz) {
    return *PollingRate::make(pollingOptions(kind), hertz);
}

// A Naga whose rate lives in the high-frequency memory slot.
Model highFrequencyMouse() {
    Model model = Model::nagaV3ProWired();
    model.commands.insert({{0x00, 0xC0}, {0x00, 0x40}});
    model.commands.erase({0x00, 0x85});
    model.polling = PollingKind::highFrequency;
    model.pollingHertz = 4000;
    return model;
}

// Refused writes send nothing at all: not even the transaction-id discovery.
TEST(SettingWrites, InvalidArgumentsAreRefusedBeforeAnythingIsSent) {
    using Write = std::function<Status(Channel&)>;
    struct Case {
        std::string name;
        Write write;
    };
    const std::vector<Case> cases{
        {"DPI 125", [](Channel& c) { return c.setDPI(125, std::nullopt); }},
        {"DPI 50050", [](Channel& c) { return c.setDPI(50050, std::nullopt); }},
        {"vertical DPI 99", [](Channel& c) { return c.setDPI(800, 99); }},
        {"six stages",
         [](Channel& c) {
             std::vector<DPIStages::Stage> stages;
             for (std::uint8_t id = 1; id <= 6; ++id)
                 stages.emplace_back(id, 400 * id);
             return c.setDPIStages(DPIStages(1, stages));
         }},
        {"lift-off 3", [](Channel& c) { return c.setLiftOff(3); }},
        {"lift-off -1", [](Channel& c) { return c.setLiftOff(-1); }},
        {"idle 301", [](Channel& c) { return c.setPower(PowerSetting::idle, 301); }},
        {"power-off 300", [](Channel& c) { return c.setPower(PowerSetting::powerOff, 300); }},
        {"power-off 0", [](Channel& c) { return c.setPower(PowerSetting::powerOff, 0); }},
        {"low battery 12", [](Channel& c) { return c.setPower(PowerSetting::lowBattery, 12); }},
        {"rate without a code",
         [](Channel& c) {
             return c.setPollingRate(*PollingRate::make({125, 1000}, 333));
         }},
        {"two indicators",
         [](Channel& c) {
             return c.setIndicators({IndicatorMode::off, IndicatorMode::dpi});
         }},
        {"four indicators",
         [](Channel& c) {
             return c.setIndicators({IndicatorMode::off, IndicatorMode::dpi, IndicatorMode::battery,
                                     IndicatorMode::polling});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel mouse(Model::nagaV3ProReceiver());
        EXPECT_EQ(c.write(mouse.channel), fail(PeripheralError::invalidValue));
        EXPECT_TRUE(mouse.device->requests().empty());
    }
}

TEST(SettingWrites, ChecksThatNeedAReadingReadFirstAndWriteNothing) {
    using Write = std::function<Status(Channel&)>;
    struct Case {
        std::string name;
        Model model;
        Write write;
    };
    const Model noLiftOff = without(Model::nagaV3ProWired(), {{0x0B, 0x8B}, {0x0B, 0x0B}});
    const std::vector<Case> cases{
        {"DPI above the model's range", Model::nagaV3ProWired(),
         [](Channel& c) { return c.setDPI(30050, std::nullopt); }},
        {"DPI without a model", Model::withoutProductID(),
         [](Channel& c) { return c.setDPI(800, std::nullopt); }},
        {"a coloured stage", Model::nagaV3ProWired(),
         [](Channel& c) {
             return c.setDPIStages(
                 DPIStages(1, {DPIStages::Stage(1, 800, std::nullopt, RGB{1, 2, 3})}));
         }},
        {"lift-off 0 without a lift-off reading", noLiftOff,
         [](Channel& c) { return c.setLiftOff(0); }},
        {"lift-off 1 without a lift-off reading", noLiftOff,
         [](Channel& c) { return c.setLiftOff(1); }},
        {"lift-off 2 without a lift-off reading", noLiftOff,
         [](Channel& c) { return c.setLiftOff(2); }},
        {"a high-frequency rate on a classic device", Model::nagaV3ProWired(),
         [](Channel& c) { return c.setPollingRate(rate(PollingKind::highFrequency, 4000)); }},
        {"a classic rate on a high-frequency device", Model::highFrequencyKeyboard(),
         [](Channel& c) { return c.setPollingRate(rate(PollingKind::classic, 500)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel device(c.model);
        const int writes = device.device->writeCount();
        EXPECT_EQ(c.write(device.channel), fail(PeripheralError::invalidValue));
        EXPECT_EQ(device.device->writeCount(), writes);
    }
}

// A mouse runs its settings in effect (store 0), which activating a profile loads from it. A
// probe's stages write moves the profile's DPI to its active stage's; the profile activated again
// on the mouse's own button then ran that DPI, and the put-back of the DPI into the profile left
// the mouse running the probe's 1600 DPI. A put-back's DPI goes to store 0 too where it runs the
// DPI the put-back replaces in the profile, and nowhere else; the user's own write goes to the
// profile alone.
TEST(SettingWrites, APutBacksDPIGoesToTheSettingsInEffectThatRunTheProbesDPI) {
    struct Case {
        const char* name;
        bool isPutBack;
        int inEffect;  // the DPI store 0 holds before the write, the profile holding 1600
        int written;
        int runs;  // the DPI store 0 holds after it
    };
    for (const Case& c : {Case{"the profile's DPI in effect", true, 1600, 800, 800},
                          Case{"another DPI in effect", true, 1200, 800, 1200},
                          Case{"the DPI written in effect", true, 800, 800, 800},
                          Case{"the user's write", false, 1600, 800, 1600}}) {
        SCOPED_TRACE(c.name);
        EmulatedChannel mouse(Model::nagaV3ProWired());
        const Report held = commands::setDPI(c.inEffect, c.inEffect).request(0x1F, 0);
        ASSERT_TRUE(mouse.device->send(held.bytes()).has_value());
        ASSERT_TRUE(mouse.device->receive().has_value());
        std::optional<PutBackExpectation> expecting;
        const DeviceState nothingShown;
        if (c.isPutBack) expecting.emplace(nothingShown);
        ASSERT_TRUE(mouse.channel.setDPI(c.written, std::nullopt).has_value());
        const auto wire = [](int dpi) {
            return Bytes{static_cast<std::uint8_t>(dpi >> 8), static_cast<std::uint8_t>(dpi),
                         static_cast<std::uint8_t>(dpi >> 8), static_cast<std::uint8_t>(dpi)};
        };
        const auto profile = mouse.device->stored(Setting::dpi, {1});
        const auto running = mouse.device->stored(Setting::dpi, {0});
        ASSERT_TRUE(profile.has_value() && running.has_value());
        EXPECT_EQ(Bytes(profile->begin() + 1, profile->begin() + 5), wire(c.written));
        EXPECT_EQ(Bytes(running->begin() + 1, running->begin() + 5), wire(c.runs));
    }
}

// A stage picked on the mouse's DPI button around a put-back's DPI write loads that stage's DPI
// into the profile and the settings in effect: the user's move, which the put-back notes, so that
// its probe learns nothing. Shown in the profile before the write (the stage picked back before
// the stage's read), nothing is written; shown in the settings in effect just after the write
// (the profile's write went over the pick), they are left so. The first wrote the DPI read before
// the probe over the pick, the second learnt `unrestored`, with the notice, once the user picked
// the stage back. Settings in effect that ran another DPI all along, another stage's among them,
// are no such move: noted, the probe would never end.
TEST(SettingWrites, APutBackMeetingAnotherStagesDPINotesTheUsersMove) {
    constexpr std::uint8_t dpiButton = 0x0B;  // the factory DPI up
    enum class Other { profile, inEffect, none };
    struct Case {
        const char* name;
        Other other;     // where another stage's DPI is held before the put-back
        int inEffect;    // else a DPI the settings in effect hold all along (0: as found)
        bool isPressed;  // the DPI button pressed just before the read of them after it
        bool isMove;
    };
    for (const Case& c :
         {Case{"another stage's DPI in the profile", Other::profile, 0, false, true},
          Case{"the DPI button pressed during the write", Other::none, 0, true, true},
          Case{"another stage's DPI in effect all along", Other::inEffect, 0, false, false},
          Case{"a DPI no stage runs in effect all along", Other::none, 1234, false, false}}) {
        SCOPED_TRACE(c.name);
        const Model model = Model::nagaV3ProWired();
        // The DPI read of the settings in effect just after the put-back's write, counted on a
        // run without the press.
        testing::PressingTransport::Press press{0x04, 0x85, 0, dpiButton};
        if (c.isPressed) {
            auto quiet = std::make_shared<RazerEmulator>(model);
            Channel counted(quiet, model.productID, model.name, nullptr, [](Seconds) {});
            const auto shown = counted.pointerSettings();
            ASSERT_TRUE(shown.has_value() && shown->dpi.has_value());
            DeviceState reading;
            reading.pointer = *shown;
            const PutBackExpectation expecting(reading);
            ASSERT_TRUE(counted.setDPI(*shown->dpi == 1000 ? 900 : 1000, std::nullopt));
            bool isWritten = false;
            for (const Report& request : quiet->requests()) {
                const bool isDPIRead = request.commandClass == 0x04 && request.commandID == 0x85;
                press.occurrence += isDPIRead;
                isWritten =
                    isWritten || (request.commandClass == 0x04 && request.commandID == 0x05);
                if (isWritten && isDPIRead && !request.arguments.empty() &&
                    request.arguments[0] == 0)
                    break;
            }
        }
        auto device = std::make_shared<RazerEmulator>(model);
        Channel channel(std::make_shared<testing::PressingTransport>(device, press),
                        model.productID, model.name, nullptr, [](Seconds) {});
        const auto read = channel.pointerSettings();
        ASSERT_TRUE(read.has_value() && read->stages.has_value() && read->dpi.has_value());
        const DPIStages& stages = *read->stages;
        const auto other = std::ranges::find_if(
            stages.stages, [&](const DPIStages::Stage& s) { return s.id != stages.activeID; });
        ASSERT_NE(other, stages.stages.end());
        const auto hold = [&](std::uint8_t store, int dpi) {
            const Report request = commands::setDPI(dpi, dpi).request(0x1F, store);
            ASSERT_TRUE(device->send(request.bytes()).has_value());
            ASSERT_TRUE(device->receive().has_value());
        };
        if (c.other == Other::profile) hold(1, other->dpi);
        if (c.other == Other::inEffect) hold(0, other->dpi);
        if (c.inEffect != 0) hold(0, c.inEffect);
        const auto dpiIn = [&](std::uint8_t store) {
            const auto value = device->stored(Setting::dpi, {store});
            EXPECT_TRUE(value.has_value());
            return value ? ((*value)[1] << 8) | (*value)[2] : 0;
        };
        const int profileBefore = dpiIn(1);
        const int inEffectBefore = dpiIn(0);
        DeviceState expected;
        expected.pointer = *read;
        const UserMoves moves;
        const PutBackExpectation expecting(expected);
        const int putBack = *read->dpi == 1000 ? 900 : 1000;
        const Status written = channel.setDPI(putBack, std::nullopt);
        EXPECT_EQ(moves.isSeen(), c.isMove);
        if (c.other == Other::profile) {
            EXPECT_EQ(written, fail(PeripheralError::stale));
            EXPECT_EQ(dpiIn(1), profileBefore);
        } else {
            EXPECT_TRUE(written.has_value());
            EXPECT_NE(dpiIn(0), putBack);
            if (!c.isPressed) {
                EXPECT_EQ(dpiIn(0), inEffectBefore);
            }
        }
    }
}

// Inside a probe's put-back, a pointer write reads the running stage again after the running
// profile's read it sends first, and refuses with nothing sent where the user moved it since the
// put-back's reading: the DPI of the stage picked on the mouse stays. It used to write the DPI
// read before the probe under the picked stage.
TEST(SettingWrites, APutBacksPointerWriteRefusesWhereTheStageMovedSinceItsReading) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    auto read = mouse.channel.pointerSettings();
    ASSERT_TRUE(read.has_value());
    DeviceState expected;
    expected.pointer = *read;
    constexpr std::uint8_t dpiButton = 0x0B;  // the factory DPI up
    for (const bool isMoved : {false, true}) {
        SCOPED_TRACE(isMoved ? "the stage moved" : "the stage as read");
        if (isMoved) mouse.device->press(dpiButton);
        const int writes = mouse.device->writeCount();
        const PutBackExpectation expecting(expected);
        const Status dpi = mouse.channel.setDPI(800, std::nullopt);
        const Status stages = mouse.channel.setDPIStages(*read->stages);
        if (isMoved) {
            EXPECT_EQ(dpi, fail(PeripheralError::stale));
            EXPECT_EQ(stages, fail(PeripheralError::stale));
            EXPECT_EQ(mouse.device->writeCount(), writes);
        } else {
            EXPECT_TRUE(dpi.has_value());
            EXPECT_TRUE(stages.has_value());
        }
    }
}

TEST(SettingWrites, WritesLandInTheActiveProfileAndAreReadBack) {
    using Write = std::function<Status(Channel&)>;
    struct Case {
        std::string name;
        Model model;
        Write write;
        Setting setting;
        Bytes address;
        Bytes kept;  // how what the device holds afterwards begins, address bytes first
    };
    auto activeTwo = twoProfiles();
    activeTwo.activeProfile = 2;
    const std::vector<Case> cases{
        {"DPI 800 on both axes",
         activeTwo,
         [](Channel& c) { return c.setDPI(800, std::nullopt); },
         Setting::dpi,
         {2},
         {0x02, 0x03, 0x20, 0x03, 0x20}},
        {"DPI apart per axis",
         Model::nagaV3ProWired(),
         [](Channel& c) { return c.setDPI(800, 400); },
         Setting::dpi,
         {1},
         {0x01, 0x03, 0x20, 0x01, 0x90}},
        {"stages of the active profile",
         activeTwo,
         [](Channel& c) {
             return c.setDPIStages(
                 DPIStages(2, {DPIStages::Stage(1, 400), DPIStages::Stage(2, 900)}, 2));
         },
         Setting::dpiStages,
         {2},
         {0x02, 0x02, 0x02, 0x01, 0x01, 0x90, 0x01, 0x90, 0x00, 0x00, 0x02, 0x03, 0x84, 0x03, 0x84,
          0x00, 0x00}},
        {"lift-off 2",
         Model::nagaV3ProWired(),
         [](Channel& c) { return c.setLiftOff(2); },
         Setting::liftOff,
         {0x00, 0x04},
         {0x00, 0x04, 0x01, 0x02}},
        {"idle 300",
         Model::nagaV3ProWired(),
         [](Channel& c) { return c.setPower(PowerSetting::idle, 300); },
         Setting::idleSeconds,
         {},
         {0x01, 0x2C}},
        {"low battery 15",
         Model::nagaV3ProWired(),
         [](Channel& c) { return c.setPower(PowerSetting::lowBattery, 15); },
         Setting::lowBattery,
         {},
         {0x26}},
        {"high-frequency rate 2000 of a mouse",
         highFrequencyMouse(),
         [](Channel& c) { return c.setPollingRate(rate(PollingKind::highFrequency, 2000)); },
         Setting::pollingSlot,
         {0},
         {0x00, 0x04}},
        {"classic rate 500",
         Model::nagaV3ProWired(),
         [](Channel& c) { return c.setPollingRate(rate(PollingKind::classic, 500)); },
         Setting::pollingRate,
         {},
         {0x02}},
        {"free spin off",
         Model::withoutProductID(),
         [](Channel& c) { return c.setWheel(WheelSetting::freeSpin, false); },
         Setting::freeSpin,
         {1},
         {0x01, 0x00}},
        {"indicators",
         Model::nagaV3ProReceiver(),
         [](Channel& c) {
             return c.setIndicators(
                 {IndicatorMode::dpi, IndicatorMode::off, IndicatorMode::polling});
         },
         Setting::indicators,
         {},
         {0x04, 0x00, 0x03}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel device(c.model);
        EXPECT_EQ(c.write(device.channel), ok());
        const auto kept = device.device->stored(c.setting, c.address);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(Bytes(kept->begin(), kept->begin() + std::min(kept->size(), c.kept.size())),
                  c.kept);
        EXPECT_EQ(device.channel.store(), c.model.activeProfile);
    }
}

TEST(SettingWrites, StagesOfAnotherProfileAreStale) {
    EmulatedChannel mouse(twoProfiles());
    const DPIStages stages(1, {DPIStages::Stage(1, 400)}, 2);
    EXPECT_EQ(mouse.channel.setDPIStages(stages), fail(PeripheralError::stale));
    EXPECT_EQ(mouse.requestsOf(0x04, 0x06), 0);
}

TEST(SettingWrites, AWriteThatDoesNotStickIsUnverified) {
    struct Case {
        std::string name;
        RazerEmulator::Faults faults;
        std::function<Status(Channel&)> write;
    };
    const std::vector<Case> cases{
        {"DPI not kept",
         {.notStored = {Setting::dpi}},
         [](Channel& c) { return c.setDPI(800, std::nullopt); }},
        {"stages not kept",
         {.notStored = {Setting::dpiStages}},
         [](Channel& c) { return c.setDPIStages(DPIStages(1, {DPIStages::Stage(1, 400)})); }},
        {"idle clamped",
         {.clamps = {{Setting::idleSeconds, 200}}},
         [](Channel& c) { return c.setPower(PowerSetting::idle, 300); }},
        {"DPI clamped",
         {.clamps = {{Setting::dpi, 1000}}},
         [](Channel& c) { return c.setDPI(1200, std::nullopt); }},
        {"lift-off clamped",
         {.clamps = {{Setting::liftOff, 1}}},
         [](Channel& c) { return c.setLiftOff(2); }},
        {"rate not kept",
         {.notStored = {Setting::pollingRate}},
         [](Channel& c) { return c.setPollingRate(rate(PollingKind::classic, 125)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel mouse(Model::nagaV3ProWired());
        mouse.device->setFaults(c.faults);
        EXPECT_EQ(c.write(mouse.channel), fail(PeripheralError::unverified));
    }
}

TEST(SettingWrites, AnActiveProfileThatFailsEndsTheWrite) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    mouse.device->setFaults({.answers = {{CommandID{0x05, 0x84}, {0x01, RazerEmulator::always}}}});
    EXPECT_EQ(mouse.channel.setPower(PowerSetting::idle, 600), fail(PeripheralError::busy));
    EXPECT_EQ(mouse.device->writeCount(), 0);
}

TEST(SettingWrites, HoldStagesAndPowerSwitchesAreNotOffered) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    EXPECT_EQ(mouse.channel.setHoldStage(HoldStage(800, true)),
              fail(PeripheralError::notSupported));
    EXPECT_EQ(mouse.channel.setPower(PowerSwitch::saving, true),
              fail(PeripheralError::notSupported));
    EXPECT_EQ(mouse.channel.setPowerActive(PowerSetting::idle, true),
              fail(PeripheralError::notSupported));
}

TEST(SettingWrites, PersistentSettingsFollowTheDeviceAndItsPollingKind) {
    Model classicKeyboard = without(Model::highFrequencyKeyboard(), {{0x00, 0xC0}, {0x00, 0x40}});
    classicKeyboard.commands.insert({{0x00, 0x85}, {0x00, 0x05}});
    classicKeyboard.polling = PollingKind::classic;
    classicKeyboard.pollingHertz = 1000;

    const std::set<Stored> inputs{Stored::inputs};
    const std::set<Stored> keys{Stored::inputs, Stored::actuation, Stored::rapidTrigger};
    std::set<Stored> keysAndRate = keys;
    keysAndRate.insert(Stored::rate);
    struct Case {
        std::string name;
        Model model;
        RazerEmulator::Faults faults;
        std::set<Stored> persistent;
    };
    const std::vector<Case> cases{
        {"mouse", Model::nagaV3ProWired(), {}, inputs},
        {"high-frequency mouse", highFrequencyMouse(), {}, inputs},
        {"high-frequency keyboard", Model::highFrequencyKeyboard(), {}, keysAndRate},
        {"classic keyboard", classicKeyboard, {}, keys},
        // The rate cannot be read: the kind stays unknown and the error is not reported.
        {"keyboard whose rate fails",
         Model::highFrequencyKeyboard(),
         {.answers = {{CommandID{0x00, 0x85}, {0x01, RazerEmulator::always}}}},
         keys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel device(c.model);
        device.device->setFaults(c.faults);
        EXPECT_EQ(device.channel.persistent(), c.persistent);
        EXPECT_EQ(device.requestsOf(0x00, 0x85) > 0, c.model.isKeyboard);
    }
}

}  // namespace
}  // namespace cobaltine::razer
