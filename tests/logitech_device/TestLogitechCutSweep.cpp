// The power-cut sweep over a Logitech mouse's journaled write, the restore of its kept originals:
// it puts back a setting, an assignment, or both, on the running profile and on another, for a
// unit with a unit id and for one whose id is all zeros (which shares its store with every unit
// of its model). After the recovery the mouse runs the profile it ran before, as its memory
// holds it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/CutSweep.h"
#include "tests/logitech_device/EmulatedMouse.h"

namespace cobaltine::logitech {
namespace {

using UnitID = std::array<std::uint8_t, 4>;
using Setup = std::function<void(LogitechMouse&)>;

const UnitID ownID{0x1A, 0x2B, 0x3C, 0x4D};
const UnitID zeroID{0x00, 0x00, 0x00, 0x00};
const InputAction middleButton = InputAction::mouse(MouseButton::middle);

std::shared_ptr<LogitechEmulator> cutReceiver(const UnitID& id,
                                              std::map<std::uint16_t, Bytes> memory = {}) {
    LogitechEmulator::Model model;
    model.unitID = id;
    model.memory = std::move(memory);
    return std::make_shared<LogitechEmulator>(
        LogitechEmulator::Mode::receiver,
        std::map<std::uint8_t, LogitechEmulator::Model>{{1, std::move(model)}});
}

// Changes made through the mouse before the restore, which ends with profile 1 running; the
// first write of a sector keeps its original.
void settingOnRunning(LogitechMouse& mouse) {
    ASSERT_EQ(mouse.setDPI(1200, std::nullopt), ok());
}
void assignmentOnRunning(LogitechMouse& mouse) {
    ASSERT_EQ(mouse.setInput({3, middleButton}, 1), ok());
}
// Profile 2 is activated for the change, then profile 1 again.
Setup onProfileTwo(const std::function<void(LogitechMouse&, int)>& change) {
    return [change](LogitechMouse& mouse) {
        ASSERT_EQ(mouse.activateProfile(2), ok());
        change(mouse, 2);
        ASSERT_EQ(mouse.activateProfile(1), ok());
    };
}
const Setup settingOnAnother = onProfileTwo(
    [](LogitechMouse& mouse, int) { ASSERT_EQ(mouse.setDPI(1200, std::nullopt), ok()); });
const Setup assignmentOnAnother = onProfileTwo([](LogitechMouse& mouse, int profile) {
    ASSERT_EQ(mouse.setInput({3, middleButton}, profile), ok());
});

// A mouse behind the receiver whose journaled operation is the restore.
class LogitechCutUnit final : public cobaltine::testing::CutUnit {
  public:
    LogitechCutUnit(const UnitID& id, const Setup& setup) : id_(id), unit_(cutReceiver(id)) {
        setup(*unit_.mouse);
    }

    Status operate() override { return unit_.mouse->restoreOriginal(); }
    std::size_t reports() const override {
        return static_cast<std::size_t>(unit_.device->writeCount());
    }
    void cutPowerAfter(std::size_t count) override {
        unit_.device->setFaults({.powerCutAfter = static_cast<int>(count)});
    }
    void reopen() override {
        unit_.device->powerCycle();
        unit_.connect();
    }
    Result<Journal::State> journalState() override { return unit_.mouse->journalState(); }
    Result<Recovery> recover() override { return unit_.mouse->recoverJournal(); }
    // The directory and the five user profile sectors.
    std::vector<Bytes> memory() const override {
        const auto model = unit_.model();
        std::vector<Bytes> sectors;
        for (std::uint16_t address = 0x0000; address <= 0x0005; ++address)
            sectors.push_back(model.memory.at(address));
        return sectors;
    }
    // It runs the profile it ran before the restore, profile 1, with the settings its memory
    // holds (not a factory profile it fell back to, nor a sector loaded before a rewrite).
    std::optional<bool> runsWhatMemoryHolds() const override {
        const auto model = unit_.model();
        return model.activeProfile == std::array<std::uint8_t, 2>{0x00, 0x01} &&
               model.inEffect == model.memory.at(0x0001);
    }
    // A unit of the same model and id whose profiles hold other stages and timers.
    void replaceWithOtherUnit() override {
        auto memory = cutReceiver(id_)->model(1)->memory;
        memory[0x0001] = LogitechEmulator::profileSector({1000, 2000});
        memory[0x0002] = LogitechEmulator::profileSector({500, 1500}, 900);
        unit_.device = cutReceiver(id_, std::move(memory));
        unit_.device->setElapse([clock = unit_.clock](Seconds span) { clock->advance(span); });
        unit_.connect();
    }

  private:
    UnitID id_;
    EmulatedMouse unit_;
};

struct Row {
    std::string what;
    Setup setup;
};

TEST(LogitechCutSweep, ARestoreCutAfterEveryRequestIsRecoveredWholeAndRunsWhatMemoryHolds) {
    const std::vector<Row> rows{
        {"a setting on the running profile", settingOnRunning},
        {"a setting on another profile", settingOnAnother},
        {"an assignment on the running profile", assignmentOnRunning},
        {"an assignment on another profile", assignmentOnAnother},
        {"an assignment on the running profile and a setting on another",
         [](LogitechMouse& mouse) {
             assignmentOnRunning(mouse);
             settingOnAnother(mouse);
         }},
    };
    for (const Row& row : rows) {
        for (const bool isShared : {false, true}) {
            const UnitID id = isShared ? zeroID : ownID;
            cobaltine::testing::sweepCuts(cobaltine::testing::CutCase{
                .name = "the restore of " + row.what + (isShared ? ", unit id all zeros" : ""),
                .make = [id, setup = row.setup]() -> std::unique_ptr<cobaltine::testing::CutUnit> {
                    return std::make_unique<LogitechCutUnit>(id, setup);
                },
                .isShared = isShared,
            });
        }
    }
}

}  // namespace
}  // namespace cobaltine::logitech
