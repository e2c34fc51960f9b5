// The pointer settings of a Logitech mouse against the HID++ emulator: the sensor's DPI in host
// mode (extended and adjustable features), and in onboard mode the stages, the stage profile
// byte 2 names and the lift-off of the active profile sector.
#include <gtest/gtest.h>

#include <algorithm>

#include "peripherals/policies/DeviceReading.h"
#include "tests/logitech_device/EmulatedMouse.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;
using Stage = DPIStages::Stage;

// The requests of one function of a feature of the mouse at index 1.
std::vector<Emulator::Request> sentTo(const EmulatedMouse& unit, std::uint16_t feature,
                                      std::uint8_t function) {
    const auto& features = unit.model().features;
    const auto at = std::find(features.begin(), features.end(), feature) - features.begin();
    std::vector<Emulator::Request> found;
    for (const auto& request : unit.device->requests())
        if (request.device == unit.index && request.feature == at && request.function == function)
            found.push_back(request);
    return found;
}

void changeModel(EmulatedMouse& unit, const std::function<void(Emulator::Model&)>& change) {
    auto model = unit.model();
    change(model);
    unit.device->setModel(unit.index, std::move(model));
}

// Profile 1's sector with its stages' y and lift-off bytes and its byte 2 changed, resealed.
void patchProfileOne(EmulatedMouse& unit, std::optional<int> y, std::optional<std::uint8_t> lift,
                     std::optional<std::uint8_t> named = std::nullopt) {
    Bytes sector = unit.memory(0x0001);
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = 4 + 5 * k;
        if (y) {
            sector[at + 2] = static_cast<std::uint8_t>(*y & 0xFF);
            sector[at + 3] = static_cast<std::uint8_t>(*y >> 8);
        }
        if (lift) sector[at + 4] = *lift;
    }
    if (named) sector[2] = *named;
    Emulator::seal(sector);
    unit.setMemory(0x0001, sector);
}

void toHostMode(EmulatedMouse& unit, int y) {
    changeModel(unit, [y](Emulator::Model& m) {
        m.isOnboard = false;
        m.sensorX = 1600;
        m.sensorY = static_cast<std::uint16_t>(y);
    });
}

const std::vector<Stage> standardStages{{1, 400}, {2, 800}, {3, 1600}, {4, 3200}};

TEST(LogitechPointer, HostModeShowsAVerticalDPIOnlyWhenTheSensorKeepsADifferentOne) {
    struct Case {
        int y;
        std::optional<int> vertical;
        std::uint8_t sentY;  // low byte of the y written with a vertical value of 2000
    };
    for (const Case& c :
         {Case{0, std::nullopt, 0}, Case{1600, std::nullopt, 0xD0}, Case{2400, 2400, 0xD0}}) {
        SCOPED_TRACE(c.y);
        EmulatedMouse unit;
        toHostMode(unit, c.y);
        const auto settings = valueOf(unit.mouse->pointerSettings());
        EXPECT_EQ(settings.dpi, 1600);
        EXPECT_EQ(settings.vertical, c.vertical);
        EXPECT_FALSE(settings.stages);
        EXPECT_EQ(settings.editable, std::set{PointerSetting::dpi});

        unit.device->clearRequests();
        const Status written = unit.mouse->setDPI(800, 2000);
        const auto writes = sentTo(unit, Emulator::extendedDPIID, 6);
        ASSERT_EQ(writes.size(), 1u);
        // Sensor 0, x 800, y (0 for a sensor without one), byte 9 of the reading sent back.
        const std::uint8_t high = c.y == 0 ? 0 : 0x07;
        EXPECT_EQ(writes[0].parameters,
                  (Bytes{0x00, 0x03, 0x20, high, c.sentY, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // A sensor without a vertical value cannot take one: the read-back tells.
        EXPECT_EQ(written, c.y == 0 ? fail(PeripheralError::unverified) : ok());
        EXPECT_EQ(unit.model().sensorX, 800);
    }
}

TEST(LogitechPointer, HostModeWritesAreCheckedAndReadBack) {
    EmulatedMouse unit;
    toHostMode(unit, 1600);
    ASSERT_EQ(unit.mouse->setDPI(3200, std::nullopt), ok());
    EXPECT_EQ(unit.model().sensorY, 3200);
    EXPECT_EQ(valueOf(unit.mouse->pointerSettings()).dpi, 3200);

    // Outside the range or off its grid: refused before any write.
    unit.device->clearRequests();
    EXPECT_EQ(unit.mouse->setDPI(50, std::nullopt), fail(PeripheralError::invalidValue));
    EXPECT_EQ(unit.mouse->setDPI(825, std::nullopt), fail(PeripheralError::invalidValue));
    EXPECT_EQ(unit.mouse->setDPI(800, 30000), fail(PeripheralError::invalidValue));
    EXPECT_TRUE(sentTo(unit, Emulator::extendedDPIID, 6).empty());
    // The device itself refuses a value it does not list and keeps its own.
    EXPECT_FALSE(unit.mouse->sendDPI(825, std::nullopt).has_value());
    EXPECT_EQ(unit.model().sensorX, 3200);

    // A sensor that stores the value clamped.
    unit.device->setFaults({.clampsDPI = 2000});
    EXPECT_EQ(unit.mouse->setDPI(2400, std::nullopt), fail(PeripheralError::unverified));
}

TEST(LogitechPointer, TheAdjustableFeatureOrNoneAtAll) {
    EmulatedMouse unit;
    changeModel(unit, [](Emulator::Model& m) {
        std::ranges::replace(m.features, std::uint16_t{Emulator::extendedDPIID},
                             std::uint16_t{Emulator::adjustableDPIID});
        m.isOnboard = false;
    });
    unit.connect();
    ASSERT_EQ(unit.mouse->setDPI(800, std::nullopt), ok());
    const auto writes = sentTo(unit, Emulator::adjustableDPIID, 3);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Bytes(writes[0].parameters.begin(), writes[0].parameters.begin() + 3),
              (Bytes{0x00, 0x03, 0x20}));
    EXPECT_EQ(valueOf(unit.mouse->pointerSettings()).dpi, 800);
    // Not in the device's list of seven values.
    EXPECT_EQ(unit.mouse->setDPI(1000, std::nullopt), fail(PeripheralError::invalidValue));

    EmulatedMouse bare;
    changeModel(bare, [](Emulator::Model& m) {
        std::erase(m.features, std::uint16_t{Emulator::extendedDPIID});
        m.isOnboard = false;
    });
    bare.connect();
    const auto settings = valueOf(bare.mouse->pointerSettings());
    EXPECT_FALSE(settings.dpi);
    EXPECT_TRUE(settings.editable.empty());
    EXPECT_EQ(bare.mouse->setDPI(800, std::nullopt), fail(PeripheralError::invalidValue));
    EXPECT_EQ(bare.mouse->sendDPI(800, std::nullopt), fail(PeripheralError::notSupported));
}

TEST(LogitechPointer, OnboardSettingsComeFromTheActiveProfile) {
    EmulatedMouse unit;
    const auto settings = valueOf(unit.mouse->pointerSettings());
    // Stage 0 runs while profile byte 2 names stage 1 (800): the DPI is the running stage's.
    EXPECT_EQ(settings.dpi, 400);
    EXPECT_FALSE(settings.vertical);
    EXPECT_EQ(settings.stages, DPIStages(1, standardStages, 1));
    EXPECT_EQ(settings.stageCount, (ClosedRange{4, 4}));
    EXPECT_EQ(settings.stageSlots, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_FALSE(settings.liftOff);
    EXPECT_EQ(settings.editable, (std::set{PointerSetting::dpi, PointerSetting::stageValues,
                                           PointerSetting::activeStage}));

    // A factory profile running: nothing may be written.
    changeModel(unit, [](Emulator::Model& m) { m.activeProfile = {0x01, 0x01}; });
    EmulatedMouse& same = unit;
    same.connect();
    EXPECT_FALSE(valueOf(same.mouse->isFreeToEdit()));
    EXPECT_TRUE(valueOf(same.mouse->pointerSettings()).editable.empty());
    EXPECT_EQ(same.mouse->setDPI(800, std::nullopt), fail(PeripheralError::invalidValue));
}

TEST(LogitechPointer, OnboardSetDPIEditsTheRunningStageAndSelectsItAgain) {
    EmulatedMouse unit;
    changeModel(unit, [](Emulator::Model& m) { m.activeStage = 2; });
    const Bytes before = unit.memory(0x0001);
    ASSERT_EQ(unit.mouse->setDPI(1000, std::nullopt), ok());
    const Bytes after = unit.memory(0x0001);
    // Stage 2 (from offset 14): x and y 1000; stage 1 (offset 9), which byte 2 names, untouched.
    EXPECT_EQ(Bytes(after.begin() + 14, after.begin() + 19), (Bytes{0xE8, 0x03, 0xE8, 0x03, 0x00}));
    EXPECT_EQ(Bytes(after.begin() + 9, after.begin() + 14),
              Bytes(before.begin() + 9, before.begin() + 14));
    EXPECT_EQ(unit.model().activeStage, 2);
    ASSERT_FALSE(unit.onboard(0x0C).empty());
    EXPECT_EQ(unit.onboard(0x0C).back().parameters[0], 2);
    // The sector's original was kept before the write.
    EXPECT_EQ(valueOf(unit.mouse->copies()).original("0001"), before);
}

// The DPI shown is the running stage's after every stage operation: a stage value changed, a
// stage chosen, a plain DPI write and the mouse's own DPI button.
TEST(LogitechPointer, TheDPIIsTheRunningStagesAfterEveryStageOperation) {
    EmulatedMouse unit;
    struct Step {
        const char* what;
        std::function<void()> run;
        int dpi;
    };
    // Stage 2 at 900, with the given stage active.
    const auto withStageTwoAt900 = [&unit](std::uint8_t active) {
        return [&unit, active] {
            ASSERT_EQ(unit.mouse->setDPIStages(
                          DPIStages(active, {{1, 400}, {2, 900}, {3, 1600}, {4, 3200}}, 1)),
                      ok());
        };
    };
    const std::vector<Step> steps{
        {"as found", [] {}, 400},
        {"stage 2 changed to 900", withStageTwoAt900(1), 400},
        {"stage 3 chosen", withStageTwoAt900(3), 1600},
        {"DPI 1200", [&unit] { ASSERT_EQ(unit.mouse->setDPI(1200, std::nullopt), ok()); }, 1200},
        {"the DPI button on the mouse",
         [&unit] { changeModel(unit, [](Emulator::Model& m) { m.activeStage = 1; }); }, 900},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        const auto settings = valueOf(unit.mouse->pointerSettings());
        ASSERT_TRUE(settings.stages);
        const auto running = std::ranges::find_if(settings.stages->stages, [&](const Stage& stage) {
            return stage.id == settings.stages->activeID;
        });
        ASSERT_NE(running, settings.stages->stages.end());
        EXPECT_EQ(settings.dpi, step.dpi);
        EXPECT_EQ(running->dpi, step.dpi);
    }
}

TEST(LogitechPointer, StageListsAreCheckedBeforeAnyWrite) {
    struct Case {
        const char* what;
        DPIStages stages;
        PeripheralError error;
    };
    const std::vector<Case> cases{
        {"ids out of order", DPIStages(1, {{2, 400}, {1, 800}, {3, 1600}, {4, 3200}}, 1),
         PeripheralError::invalidValue},
        {"three stages for four", DPIStages(1, {{1, 400}, {2, 800}, {3, 1600}}, 1),
         PeripheralError::invalidValue},
        {"active id not listed", DPIStages(7, standardStages, 1), PeripheralError::invalidValue},
        {"a colour",
         DPIStages(1, {{1, 400, std::nullopt, RGB{1, 2, 3}}, {2, 800}, {3, 1600}, {4, 3200}}, 1),
         PeripheralError::invalidValue},
        {"outside the range", DPIStages(1, {{1, 50}, {2, 800}, {3, 1600}, {4, 3200}}, 1),
         PeripheralError::invalidValue},
        {"another profile", DPIStages(1, standardStages, 2), PeripheralError::stale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedMouse unit;
        EXPECT_EQ(unit.mouse->setDPIStages(c.stages), fail(c.error));
        EXPECT_EQ(unit.device->writeCount(), 0);
    }

    // The same values: no sector written, but the active stage is selected.
    EmulatedMouse unit;
    ASSERT_EQ(unit.mouse->setDPIStages(DPIStages(3, standardStages, 1)), ok());
    EXPECT_TRUE(unit.onboard(6).empty());
    EXPECT_EQ(unit.model().activeStage, 2);

    // A new value with a vertical one: y follows only where the profile keeps a y.
    patchProfileOne(unit, 0, std::nullopt);
    unit.connect();
    ASSERT_EQ(
        unit.mouse->setDPIStages(DPIStages(1, {{1, 500, 700}, {2, 800}, {3, 1600}, {4, 3200}}, 1)),
        ok());
    const Bytes after = unit.memory(0x0001);
    EXPECT_EQ(Bytes(after.begin() + 4, after.begin() + 9), (Bytes{0xF4, 0x01, 0x00, 0x00, 0x00}));
}

// Another program, or the unit's other link (a second mouse object on the same mouse), rewrites
// the running profile's stages: the next whole reading shows them, and a write of the stages the
// window showed before reaches the mouse.
TEST(LogitechPointer, StagesAnotherWriterLeftAreShownAndAWriteOverThemReachesTheMouse) {
    EmulatedMouse unit;
    const auto stagesOf = [](LogitechMouse& mouse) {
        const auto read = state(mouse);
        EXPECT_TRUE(read) << toText(read.error());
        if (!read || !read->pointer || !read->pointer->stages) return DPIStages(1, {});
        return *read->pointer->stages;
    };
    const DPIStages window = stagesOf(*unit.mouse);
    ASSERT_EQ(window.stages, standardStages);

    auto other = std::make_shared<LogitechMouse>(
        unit.device, std::make_shared<OriginalFiles>(unit.folder.store() / "other"), unit.clock);
    DPIStages moved = window;
    moved.stages.front().dpi = 500;
    ASSERT_EQ(other->setDPIStages(moved), ok());
    const auto firstStage = [&unit] {
        const Bytes sector = unit.memory(0x0001);
        return Bytes(sector.begin() + 4, sector.begin() + 6);
    };
    ASSERT_EQ(firstStage(), (Bytes{0xF4, 0x01}));

    EXPECT_EQ(stagesOf(*unit.mouse).stages.front().dpi, 500);
    ASSERT_EQ(unit.mouse->setDPIStages(window), ok());
    EXPECT_EQ(firstStage(), (Bytes{0x90, 0x01}));
    EXPECT_EQ(stagesOf(*other).stages.front().dpi, 400);
}

TEST(LogitechPointer, LiftOffComesFromTheActiveStagesByte) {
    struct Case {
        std::uint8_t lift;
        std::optional<int> level;
    };
    for (const Case& c : {Case{0, std::nullopt}, Case{1, 0}, Case{3, 2}, Case{4, std::nullopt}}) {
        SCOPED_TRACE(c.lift);
        EmulatedMouse unit;
        patchProfileOne(unit, std::nullopt, c.lift);
        const auto settings = valueOf(unit.mouse->pointerSettings());
        EXPECT_EQ(settings.liftOff.and_then([](const LiftOffState& s) { return s.level; }),
                  c.level);
        EXPECT_EQ(settings.editable.contains(PointerSetting::liftOff), c.level.has_value());
        if (!c.level) {
            EXPECT_EQ(unit.mouse->setLiftOff(1), fail(PeripheralError::invalidValue));
        }
    }

    EmulatedMouse unit;
    patchProfileOne(unit, std::nullopt, 1);
    EXPECT_EQ(unit.mouse->setLiftOff(3), fail(PeripheralError::invalidValue));
    EXPECT_EQ(unit.device->writeCount(), 0);
    ASSERT_EQ(unit.mouse->setLiftOff(1), ok());
    const Bytes after = unit.memory(0x0001);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(after[8 + 5 * k], 2) << k;
    EXPECT_EQ(valueOf(unit.mouse->pointerSettings()).liftOff->level, 1);
}

TEST(LogitechPointer, ACutInsideAStageWriteIsUndoneByItsJournal) {
    EmulatedMouse unit;
    const Bytes before = unit.memory(0x0001);
    unit.device->setFaults({.powerCutAfter = 6});
    EXPECT_FALSE(
        unit.mouse->setDPIStages(DPIStages(1, {{1, 500}, {2, 800}, {3, 1600}, {4, 3200}}, 1))
            .has_value());
    unit.device->powerCycle();
    EXPECT_FALSE(OnboardProfile::isSealed(unit.memory(0x0001)));
    EXPECT_EQ(valueOf(unit.mouse->copies()).original("0001"), before);

    LogitechMouse& mouse = unit.connect();
    ASSERT_EQ(mouse.recoverJournal(), Recovery::rolledBack);
    EXPECT_EQ(unit.memory(0x0001), before);
    EXPECT_EQ(valueOf(mouse.pointerSettings()).dpi, 800);
}

}  // namespace
}  // namespace cobaltine::logitech
