// The setting probes of a Logitech mouse against the HID++ emulator: each key's current value
// written back unchanged, an unchanged profile sector sent once until a real edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/UnsentRefusals.h"
#include "peripherals/policies/Probing.h"
#include "tests/logitech_device/EmulatedMouse.h"

namespace cobaltine::logitech {
namespace {

using ProbeEmulator = LogitechEmulator;

// Every setting a probe writes through the active profile or the sensor in onboard mode.
std::vector<Stored> onboardKeys() {
    return {Stored::pointer(PointerSetting::dpi),
            Stored::pointer(PointerSetting::stageValues),
            Stored::pointer(PointerSetting::activeStage),
            Stored::pointer(PointerSetting::liftOff),
            Stored::power(PowerSetting::idle),
            Stored::rate,
            Stored::inputs,
            Stored::activeProfile};
}

TEST(LogitechProbes, AnUnchangedProfileIsSentOnceUntilARealEdit) {
    EmulatedMouse unit;
    const Bytes before = unit.memory(0x0001);
    ASSERT_EQ(unit.mouse->rewrite(Stored::pointer(PointerSetting::dpi)), ok());
    ASSERT_EQ(unit.mouse->rewrite(Stored::pointer(PointerSetting::stageValues)), ok());
    ASSERT_EQ(unit.mouse->rewrite(Stored::power(PowerSetting::idle)), ok());
    ASSERT_EQ(unit.mouse->rewrite(Stored::inputs), ok());
    EXPECT_EQ(unit.onboard(6).size(), 1u);  // one sector write start
    // The sector is not loaded again (no activation, no stage put back after one); the active
    // stage is sent again by each pointer probe.
    EXPECT_TRUE(unit.onboard(3).empty());
    EXPECT_EQ(unit.onboard(0x0C).size(), 2u);
    EXPECT_EQ(unit.memory(0x0001), before);

    // A user's stage change clears it: the next probe sends the sector again.
    ASSERT_EQ(unit.mouse->setDPIStages(
                  DPIStages(1, {{1, 500}, {2, 800}, {3, 1600}, {4, 3200}}, 1)),
              ok());
    unit.device->clearRequests();
    ASSERT_EQ(unit.mouse->rewrite(Stored::pointer(PointerSetting::stageValues)), ok());
    EXPECT_EQ(unit.onboard(6).size(), 1u);

    // The active profile is not activated again: that would load the whole sector, which no
    // reading compares with what the mouse runs.
    ASSERT_EQ(unit.mouse->select(2), ok());
    unit.device->clearRequests();
    EXPECT_EQ(unit.mouse->rewrite(Stored::activeProfile), fail(PeripheralError::notSupported));
    EXPECT_TRUE(unit.onboard(3).empty());
    EXPECT_EQ(unit.model().activeStage, 2);
}

TEST(LogitechProbes, KeysWithoutASourceOrRowAreNotSupported) {
    EmulatedMouse unit;
    for (const Stored& key : {Stored::brightness, Stored::rate, Stored::power(PowerSetting::lowBattery),
                              Stored::pointer(PointerSetting::hold)}) {
        SCOPED_TRACE(key.name());
        EXPECT_EQ(unit.mouse->rewrite(key), fail(PeripheralError::notSupported));
    }
    // No lift-off in the standard profile: the setting is not editable.
    EXPECT_EQ(unit.mouse->rewrite(Stored::pointer(PointerSetting::liftOff)),
              fail(PeripheralError::invalidValue));

    // Host mode with an unknown DPI range.
    auto model = unit.model();
    model.isOnboard = false;
    model.extendedList = {0};
    unit.device->setModel(unit.index, std::move(model));
    unit.connect();
    EXPECT_EQ(unit.mouse->rewrite(Stored::pointer(PointerSetting::dpi)),
              fail(PeripheralError::notSupported));
    EXPECT_EQ(unit.device->writeCount(), 0);
}

TEST(LogitechProbes, AProbeThatWouldChangeTheProfileSendsNothing) {
    // A rebuild that differs from the profile in memory, as a binding encoded differently
    // would give: the probe refuses before any write; the same change as a user's edit writes.
    EmulatedMouse unit;
    const auto rebound = [](const OnboardProfile& profile) {
        Bytes bytes = profile.bytes();
        bytes[48 + 4 * 3 + 3] = 0x04;  // button 3: the middle click
        return OnboardProfile::make(
            OnboardProfile::sealed(ByteView(bytes).first(OnboardProfile::contentSize)));
    };
    const Bytes before = unit.memory(0x0001);
    EXPECT_EQ(unit.mouse->edit(true, rebound), fail(PeripheralError::notSupported));
    EXPECT_EQ(unit.device->writeCount(), 0);
    EXPECT_EQ(unit.memory(0x0001), before);

    ASSERT_EQ(unit.mouse->edit(false, rebound), ok());
    EXPECT_EQ(unit.memory(0x0001)[48 + 4 * 3 + 3], 0x04);
}

TEST(LogitechProbes, ARateProbeWritesTheProfileRateOnce) {
    EmulatedMouse unit;
    auto model = unit.model();
    model.features.push_back(ProbeEmulator::extendedReportRateID);
    unit.device->setModel(unit.index, std::move(model));
    unit.connect();
    const Bytes before = unit.memory(0x0001);
    ASSERT_EQ(unit.mouse->rewrite(Stored::rate), ok());
    ASSERT_EQ(unit.mouse->rewrite(Stored::rate), ok());
    EXPECT_EQ(unit.onboard(6).size(), 1u);
    EXPECT_EQ(unit.memory(0x0001), before);
}

// Firmware that refuses the read of the running DPI stage (HID++ error 7): the DPI shown is the
// profile's default stage's, not the one the sensor runs, and a reload or activation restarts the
// profile at its default stage, which no reading shows either. No probe writes anything there:
// each setting is not probed. Probing used to write the shown 800 DPI to the sensor (at 1600) and
// restart the profile at stage 1 (it ran stage 0), and to call every setting editable.
TEST(LogitechProbes, AProfileWhoseStageCannotBeReadIsNeverRewritten) {
    EmulatedMouse unit;
    auto model = unit.model();
    model.readsStage = false;
    model.activeStage = 0;
    model.features.push_back(ProbeEmulator::extendedReportRateID);
    unit.device->setModel(unit.index, std::move(model));
    unit.connect();
    const auto before = unit.model();
    ASSERT_NE(before.inEffect[2], before.activeStage);  // the default stage is another one

    for (const Stored& key : onboardKeys()) {
        SCOPED_TRACE(key.name());
        EXPECT_EQ(probe(*unit.mouse, key), Probe::Outcome::unprobed);
    }
    const auto after = unit.model();
    EXPECT_EQ(unit.device->writeCount(), 0);
    EXPECT_EQ(after.memory, before.memory);
    EXPECT_EQ(after.activeProfile, before.activeProfile);
    EXPECT_EQ(after.activeStage, before.activeStage);
    EXPECT_EQ(std::pair(after.sensorX, after.sensorY), std::pair(before.sensorX, before.sensorY));

    // Asked to stop, the refusal says that nothing was sent, so a probe ends at once.
    std::stop_source stop;
    stop.request_stop();
    const JobCancellation job(stop.get_token());
    EXPECT_EQ(unit.mouse->rewrite(Stored::pointer(PointerSetting::dpi)),
              fail(PeripheralError::cancelled));
    EXPECT_EQ(unit.device->writeCount(), 0);
}

// The running profile's sector written by another program without loading it, as `change`
// leaves it: no probe writes anything (a reload or activation would load the sector over what
// the mouse runs), the mouse runs and holds what it did, and a probe asked to stop says that
// nothing was sent.
void expectNeverRewritten(EmulatedMouse& unit, const std::function<void(Bytes&)>& change) {
    const auto loaded = unit.model();
    Bytes written = unit.memory(0x0001);
    change(written);
    LogitechEmulator::seal(written);
    unit.device->writeUnloaded(unit.index, 0x0001, written);
    unit.device->clearRequests();

    for (const Stored& key : {Stored::activeProfile, Stored::pointer(PointerSetting::dpi),
                              Stored::pointer(PointerSetting::stageValues),
                              Stored::pointer(PointerSetting::activeStage),
                              Stored::power(PowerSetting::idle), Stored::rate, Stored::inputs}) {
        SCOPED_TRACE(key.name());
        EXPECT_EQ(unit.mouse->rewrite(key), fail(PeripheralError::notSupported));
    }
    const auto after = unit.model();
    EXPECT_EQ(unit.device->writeCount(), 0);
    EXPECT_EQ(after.inEffect, loaded.inEffect);
    EXPECT_EQ(after.activeStage, loaded.activeStage);
    EXPECT_EQ(after.memory.at(0x0001), written);

    std::stop_source stop;
    stop.request_stop();
    const JobCancellation job(stop.get_token());
    for (const Stored& key : {Stored::activeProfile, Stored::rate}) {
        SCOPED_TRACE(key.name());
        EXPECT_EQ(unit.mouse->rewrite(key), fail(PeripheralError::cancelled));
    }
    EXPECT_EQ(unit.device->writeCount(), 0);
}

// Another program wrote the running profile's sector (its active stage at 1200 DPI) and never
// loaded it: the sensor still runs the stages it loaded, which no reading shows once they differ
// from the sector's. Activating the profile again would load the sector over them (the sensor
// from its stage's 400 DPI to 1200), so no probe writes anything there. The active profile's
// probe used to activate it.
TEST(LogitechProbes, AProfileRunningOtherStagesThanItsSectorIsNeverRewritten) {
    EmulatedMouse unit;
    const std::size_t at = 4 + 5 * std::size_t{unit.model().activeStage};
    expectNeverRewritten(unit, [at](Bytes& sector) {
        for (const std::size_t byte : {at, at + 2}) {
            sector[byte] = 1200 & 0xFF;
            sector[byte + 1] = 1200 >> 8;
        }
    });
}

// Asked to stop, every refusal a probe gives before anything is sent says that nothing was sent,
// so the stopped probe ends at once instead of reading the mouse again.
TEST(LogitechProbes, ARefusalBeforeAnyWriteIsCancelledWhenTheJobStops) {
    EmulatedMouse unit;
    std::stop_source stop;
    stop.request_stop();
    const JobCancellation job(stop.get_token());
    for (const Stored& key :
         {Stored::brightness, Stored::power(PowerSetting::lowBattery),
          Stored::pointer(PointerSetting::hold), Stored::pointer(PointerSetting::liftOff)}) {
        SCOPED_TRACE(key.name());
        EXPECT_EQ(unit.mouse->rewrite(key), fail(PeripheralError::cancelled));
    }
    EXPECT_EQ(unit.device->writeCount(), 0);
}

// Another program wrote the running profile's sector with another rate and never loaded it: the
// mouse runs the rate it loaded. A reload would load the sector's rate, and the put-back write
// the sector's byte back over the other program's, so no probe writes anything there. The rate's
// own resend used to answer a plain failure, and the other probes to reload the sector.
TEST(LogitechProbes, AProfileRunningAnotherRateThanItsSectorIsNeverRewritten) {
    LogitechEmulator::Model model;
    model.features.push_back(LogitechEmulator::extendedReportRateID);
    EmulatedMouse unit(std::make_shared<LogitechEmulator>(
        LogitechEmulator::Mode::receiver,
        std::map<std::uint8_t, LogitechEmulator::Model>{{1, model}}));
    expectNeverRewritten(unit, [](Bytes& sector) { sector[0] = sector[0] == 3 ? 2 : 3; });
}

// Another program wrote the running profile's sector with a setting no reading of the mouse
// shows and never loaded it: a binding (forward on button 3), the idle time (600 s) or the
// lift-off (2 on every stage). No probe loads the sector: the mouse runs what it loaded, its
// sector holds the other program's bytes, and the active profile, whose activation would load
// the whole sector, is not probed. The probes of the idle time, the bindings and the active
// profile used to reload or activate the sector, and the mouse then ran the other program's
// setting.
TEST(LogitechProbes, NoProbeLoadsASectorWrittenAndNeverLoaded) {
    const struct {
        const char* name;
        std::function<void(Bytes&)> change;
    } cases[] = {
        {"a binding", [](Bytes& sector) { sector[48 + 4 * 3 + 3] = 0x10; }},
        {"the idle time",
         [](Bytes& sector) {
             sector[44] = 600 & 0xFF;
             sector[45] = 600 >> 8;
         }},
        {"the lift-off",
         [](Bytes& sector) {
             for (std::size_t stage = 0; stage < 4; ++stage)
                 sector[4 + 5 * stage + 4] = 2;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogitechEmulator::Model model;
        model.features.push_back(LogitechEmulator::extendedReportRateID);
        EmulatedMouse unit(std::make_shared<LogitechEmulator>(
            LogitechEmulator::Mode::receiver,
            std::map<std::uint8_t, LogitechEmulator::Model>{{1, model}}));
        const auto loaded = unit.model();
        Bytes written = unit.memory(0x0001);
        c.change(written);
        LogitechEmulator::seal(written);
        unit.device->writeUnloaded(unit.index, 0x0001, written);
        unit.device->clearRequests();

        for (const Stored& key : onboardKeys()) {
            SCOPED_TRACE(key.name());
            const Probe::Outcome outcome = probe(*unit.mouse, key);
            EXPECT_NE(outcome, Probe::Outcome::sideEffect);
            EXPECT_NE(outcome, Probe::Outcome::unrestored);
            if (key == Stored::activeProfile) {
                EXPECT_EQ(outcome, Probe::Outcome::unprobed);
            }
        }
        const auto after = unit.model();
        EXPECT_TRUE(unit.onboard(3).empty()) << "a profile was activated";
        EXPECT_EQ(after.inEffect, loaded.inEffect);
        EXPECT_EQ(after.activeProfile, loaded.activeProfile);
        EXPECT_EQ(after.activeStage, loaded.activeStage);
        EXPECT_EQ(after.memory.at(0x0001), written);
    }
}

// The mouse's reports, its button pressed as each request numbered in `pressedAt` of those that
// change the mouse (or of all, `countsAll`) goes out, before the mouse takes it.
class PressingReports final : public ReportTransport {
  public:
    PressingReports(std::shared_ptr<LogitechEmulator> device, std::uint8_t index,
                    std::size_t button, std::set<std::size_t> pressedAt, bool countsAll = false)
        : device_(std::move(device)),
          index_(index),
          button_(button),
          pressedAt_(pressedAt),
          countsAll_(countsAll) {}
    Status write(ByteView report) override {
        if (countsAll_) {
            if (pressedAt_.contains(changing_++)) device_->press(index_, button_);
            return device_->write(report);
        }
        // Of the onboard functions: activate, write start, chunk, end, select stage.
        const std::vector<std::uint16_t> features = device_->model(index_)->features;
        const auto onboard = static_cast<std::uint8_t>(
            std::find(features.begin(), features.end(), LogitechEmulator::onboardProfilesID) -
            features.begin());
        const std::uint8_t function = report.size() > 3 ? report[3] >> 4 : 0xFF;
        const bool changes = report.size() > 3 && report[2] == onboard &&
                             (function == 3 || function == 6 || function == 7 ||
                              function == 8 || function == 0x0C);
        if (changes && pressedAt_.contains(changing_++)) device_->press(index_, button_);
        return device_->write(report);
    }
    Result<Bytes> receive(Seconds timeout) override { return device_->receive(timeout); }
    void discardPending() override { device_->discardPending(); }
    std::shared_ptr<ReportObservers> unsolicited() const override { return device_->unsolicited(); }
    [[nodiscard]] std::size_t changing() const { return changing_; }

  private:
    std::shared_ptr<LogitechEmulator> device_;
    std::uint8_t index_;
    std::size_t button_;
    std::set<std::size_t> pressedAt_;
    bool countsAll_;
    std::size_t changing_ = 0;
};

// The probes that write the profile's sector again (the idle time, the rate), with the mouse's
// DPI cycle button pressed as one of their requests that change the mouse goes out: the stage the
// user picked stays running, the mouse runs the profile it ran, and the probe neither takes the
// pick for its doing nor puts it back. A probe used to reload the sector: the mouse restarted at
// its default stage and the reload then selected the stage it had read before the press, undoing
// the user's pick.
TEST(LogitechProbes, AStagePickedByHandDuringAProbeStaysRunning) {
    constexpr std::size_t cycleButton = 5;  // the DPI cycle of the standard profile
    // An edit's probe and the rate's, each through its own path.
    for (const Stored& key : {Stored::power(PowerSetting::idle), Stored::rate}) {
        SCOPED_TRACE(key.name());
        // The sector write's start and end, and the two requests after it, where the reload's
        // activation and stage selection went.
        for (const std::size_t at : std::initializer_list<std::size_t>{0, 17, 18, 19}) {
            SCOPED_TRACE("pressed at the probe's change " + std::to_string(at));
            LogitechEmulator::Model model;
            model.features.push_back(LogitechEmulator::extendedReportRateID);
            auto device = std::make_shared<LogitechEmulator>(
                LogitechEmulator::Mode::receiver,
                std::map<std::uint8_t, LogitechEmulator::Model>{{1, model}});
            device->setElapse([](Seconds) {});
            // What the press alone leaves running.
            const auto before = *device->model(1);
            device->press(1, cycleButton);
            const auto picked = *device->model(1);
            device->setModel(1, before);
            device->discardPending();
            ASSERT_NE(picked.activeStage, before.activeStage);

            auto reports = std::make_shared<PressingReports>(device, 1, cycleButton,
                                                             std::set<std::size_t>{at});
            cobaltine::testing::TemporaryFolder folder;
            LogitechMouse mouse(reports, std::make_shared<OriginalFiles>(folder.store()),
                                std::make_shared<FakeClock>());
            const std::optional<Probe::Outcome> outcome = probeUnlessStopped(mouse, key);
            // Beyond the probe's last change nothing is pressed.
            const bool isPressed = reports->changing() > at;
            const auto after = *device->model(1);
            // A probe that saw the pick learnt nothing and runs again; one that did not, took
            // the write.
            if (outcome) {
                EXPECT_EQ(*outcome, Probe::Outcome::editable);
            }
            EXPECT_EQ(after.activeStage, isPressed ? picked.activeStage : before.activeStage);
            EXPECT_EQ(after.inEffect, before.inEffect);
            EXPECT_EQ(after.activeProfile, before.activeProfile);
            EXPECT_EQ(after.memory, before.memory);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The stage probes, with the mouse's DPI cycle button pressed as the read-back of the probe's stage
// select goes out and again at each of the next requests, until the button has taken the profile's
// four stages round to the one the probe wrote back, before the probe reads the mouse again: the
// read-back met the user's pick, and the probe learns nothing and writes no stage over it. The
// probe used to take the read-back for a stage select the mouse refused, and record the setting
// rejected, as its reading after the write found the stage it began from.
TEST(LogitechProbes, AStageTheButtonTakesRoundDuringAProbeIsNoRefusal) {
    constexpr std::size_t cycleButton = 5;  // the DPI cycle of the standard profile
    constexpr std::size_t stages = 4;       // of the standard profile 1
    constexpr std::uint8_t selectStage = 0x0C;
    // One probe of the key with the button pressed so: what it came to, the mouse before and
    // after it, its stage selects and where the first went out among its requests.
    struct Run {
        std::optional<Probe::Outcome> outcome;
        LogitechEmulator::Model before;
        LogitechEmulator::Model after;
        std::size_t selects = 0;
        std::size_t selectAt = 0;
        std::size_t requests = 0;
    };
    const auto probed = [&](const Stored& key, std::set<std::size_t> pressedAt) {
        EmulatedMouse unit;
        auto reports = std::make_shared<PressingReports>(unit.device, unit.index, cycleButton,
                                                         std::move(pressedAt), true);
        unit.mouse = std::make_shared<LogitechMouse>(reports, unit.files, unit.clock);
        Run run;
        run.before = unit.model();
        unit.device->clearRequests();
        run.outcome = probeUnlessStopped(*unit.mouse, key);
        run.after = unit.model();
        const auto selects = unit.onboard(selectStage);
        const auto requests = unit.device->requests();
        run.selects = selects.size();
        run.requests = requests.size();
        if (!selects.empty())
            run.selectAt = static_cast<std::size_t>(std::ranges::find(requests, selects.front()) -
                                                    requests.begin());
        return run;
    };
    for (const PointerSetting setting :
         {PointerSetting::activeStage, PointerSetting::dpi, PointerSetting::stageValues}) {
        const Stored key = Stored::pointer(setting);
        SCOPED_TRACE(key.name());
        // Unpressed, the probe takes the setting with one stage select; the request after it is
        // its read-back.
        const Run unpressed = probed(key, {});
        ASSERT_EQ(unpressed.outcome, Probe::Outcome::editable);
        ASSERT_EQ(unpressed.selects, 1U);
        const std::size_t readBack = unpressed.selectAt + 1;
        ASSERT_LT(readBack + stages, unpressed.requests);

        std::set<std::size_t> pressedAt;
        for (std::size_t press = 0; press < stages; ++press)
            pressedAt.insert(readBack + press);
        const Run pressed = probed(key, pressedAt);
        EXPECT_EQ(pressed.outcome, std::nullopt);
        EXPECT_EQ(pressed.selects, 1U) << "a stage was written over the user's pick";
        EXPECT_EQ(pressed.after.activeStage, pressed.before.activeStage);
        EXPECT_EQ(pressed.after.memory, pressed.before.memory);
        EXPECT_EQ(pressed.after.inEffect, pressed.before.inEffect);
    }
}

// Profile 2 picked on the mouse (its profile cycle button) at each request of a pointer probe's
// rewrite of profile 1, running its 400 DPI stage; profile 2 starts at 1600 DPI. Where the
// rewrite's reads straddle the pick (profile 1's sector, profile 2's stages on the sensor), it
// writes nothing and says it learnt nothing (`stale`); where they do not, it writes only what it
// reads of the profile it then finds running. The DPI probe used to send profile 1's 400 DPI to the
// sensor under profile 2, and the other pointer probes refused as settings the mouse does not
// offer, which lock them for good.
TEST(LogitechProbes, AProfilePickedByHandDuringAPointerProbeStays) {
    constexpr std::size_t cycleButton = 6;
    const auto cycling = [] {
        auto device = std::make_shared<LogitechEmulator>(
            LogitechEmulator::Mode::receiver,
            std::map<std::uint8_t, LogitechEmulator::Model>{{1, LogitechEmulator::Model{}}});
        device->setElapse([](Seconds) {});
        LogitechEmulator::Model model = *device->model(1);
        for (const std::uint16_t sector : {0x0001, 0x0002}) {
            Bytes& bytes = model.memory.at(sector);
            const std::size_t at = 48 + 4 * cycleButton;
            bytes[at] = 0x90;
            bytes[at + 1] = 0x0A;
            bytes[at + 2] = 0x00;
            bytes[at + 3] = 0x00;
            LogitechEmulator::seal(bytes);
        }
        device->setModel(1, model);
        return device;
    };
    const auto before = *cycling()->model(1);
    for (const PointerSetting setting : {PointerSetting::dpi, PointerSetting::stageValues}) {
        const Stored key = Stored::pointer(setting);
        SCOPED_TRACE(key.name());
        std::size_t requests = 0;
        {
            auto device = cycling();
            auto reports = std::make_shared<PressingReports>(device, 1, cycleButton,
                                                             std::set<std::size_t>{}, true);
            cobaltine::testing::TemporaryFolder folder;
            LogitechMouse mouse(reports, std::make_shared<OriginalFiles>(folder.store()),
                                std::make_shared<FakeClock>());
            ASSERT_EQ(mouse.rewrite(key), ok());
            requests = reports->changing();
        }
        for (std::size_t at = 0; at < requests; ++at) {
            SCOPED_TRACE("pressed at request " + std::to_string(at));
            auto device = cycling();
            auto reports = std::make_shared<PressingReports>(device, 1, cycleButton,
                                                             std::set<std::size_t>{at}, true);
            cobaltine::testing::TemporaryFolder folder;
            LogitechMouse mouse(reports, std::make_shared<OriginalFiles>(folder.store()),
                                std::make_shared<FakeClock>());
            const UnsentRefusals refusals;
            const Status done = mouse.rewrite(key);
            const auto after = *device->model(1);
            EXPECT_EQ(after.activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x02}));
            EXPECT_EQ(after.sensorX, before.sensorX);
            EXPECT_EQ(after.sensorY, before.sensorY);
            EXPECT_EQ(after.memory, before.memory);
            if (!done && refusals.isRefusal(done)) {
                EXPECT_EQ(done, fail(PeripheralError::stale));
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace cobaltine::logitech
