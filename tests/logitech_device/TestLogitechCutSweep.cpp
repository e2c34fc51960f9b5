// The power-cut sweep over a Logitech mouse's journaled writes: a setting and an assignment on the
// running profile (profile 1, or profile 2), and the restore of kept originals that puts back a
// setting, an assignment or both, on the running profile and on another, while profile 1 runs
// or while profile 2 does; for a unit with a unit id and for one whose id is all zeros (which
// shares its store with every unit of its model). After the recovery the mouse runs the profile
// it ran before, as its memory holds it, also where the cut made it fall back to its factory one;
// where the user pressed its DPI or profile button before the recovery, the profile and the stage
// the press picked (the profile also where the press came between two cut recoveries and the
// second one's cut made the mouse fall back to its factory profile).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

// The mouse's own buttons: a DPI cycle on button 5 and, on the cut unit, a profile cycle on 6.
constexpr std::size_t dpiButton = 5;
constexpr std::size_t profileButton = 6;

std::shared_ptr<LogitechEmulator> cutReceiver(const UnitID& id,
                                              std::map<std::uint16_t, Bytes> memory = {}) {
    LogitechEmulator::Model model;
    model.unitID = id;
    model.memory = std::move(memory);
    return std::make_shared<LogitechEmulator>(
        LogitechEmulator::Mode::receiver,
        std::map<std::uint8_t, LogitechEmulator::Model>{{1, std::move(model)}});
}

// The standard receiver's mouse whose two profiles have a profile button.
std::shared_ptr<LogitechEmulator> cutReceiverWithProfileButton(const UnitID& id) {
    auto memory = cutReceiver(id)->model(1)->memory;
    for (const std::uint16_t profile : {0x0001, 0x0002})
        memory[profile] = withBinding(memory[profile], profileButton, profileCycleBinding);
    return cutReceiver(id, std::move(memory));
}

// How many DPI stages a profile sector holds: its records up to the first zero DPI.
std::size_t stagesIn(const Bytes& sector) {
    std::size_t count = 0;
    while (count < 5 && 5 + 5 * count < sector.size() &&
           (sector[4 + 5 * count] | sector[5 + 5 * count]) != 0)
        ++count;
    return count;
}

using Operation = std::function<Status(LogitechMouse&)>;

// Changes made through the mouse; the first write of a sector keeps its original.
Status setting(LogitechMouse& mouse) {
    return mouse.setDPI(1200, std::nullopt);
}
// An assignment to the running profile, whose number is its set.
Status assignment(LogitechMouse& mouse) {
    const auto layout = mouse.inputLayout();
    if (!layout || !*layout || !(*layout)->activeSet()) return fail(PeripheralError::notSupported);
    return mouse.setInput({3, middleButton}, *(*layout)->activeSet());
}
Status restore(LogitechMouse& mouse) {
    return mouse.restoreOriginal();
}

void nothing(LogitechMouse&) {}
void runProfileTwo(LogitechMouse& mouse) {
    ASSERT_EQ(mouse.activateProfile(2), ok());
}
// Profile 2 is activated for the change, then profile 1 again.
Setup onProfileTwo(const Operation& change) {
    return [change](LogitechMouse& mouse) {
        ASSERT_EQ(mouse.activateProfile(2), ok());
        ASSERT_EQ(change(mouse), ok());
        ASSERT_EQ(mouse.activateProfile(1), ok());
    };
}
Setup onRunning(const Operation& change) {
    return [change](LogitechMouse& mouse) { ASSERT_EQ(change(mouse), ok()); };
}

// A mouse behind the receiver, brought by a setup to the state an operation starts from.
class LogitechCutUnit final : public cobaltine::testing::CutUnit {
  public:
    LogitechCutUnit(const UnitID& id, const Setup& setup, Operation operation)
        : id_(id), operation_(std::move(operation)), unit_(cutReceiverWithProfileButton(id)) {
        setup(*unit_.mouse);
        running_ = unit_.model().activeProfile;
    }

    Status operate() override { return operation_(*unit_.mouse); }
    std::size_t reports() const override {
        return static_cast<std::size_t>(unit_.device->writeCount());
    }
    void cutPowerAfter(std::size_t count) override {
        unit_.device->setFaults({.powerCutAfter = static_cast<int>(count)});
    }
    bool afterReports(std::size_t count, std::function<void()> action) override {
        unit_.device->afterWrites(static_cast<int>(count), std::move(action));
        return true;
    }
    // At power-up the mouse starts its running profile at the profile's default stage: a stage
    // picked before the power went is gone by the mouse's own doing, and no longer the user's.
    void reopen() override {
        unit_.device->powerCycle();
        unit_.connect();
        pickedStage_.reset();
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
    // It runs the profile it ran before the operation, with the settings its memory holds (not
    // a factory profile it fell back to, nor a sector loaded before it was rewritten).
    std::optional<bool> runsWhatMemoryHolds() const override {
        const auto model = unit_.model();
        return model.activeProfile == running_ &&
               model.inEffect == model.memory.at(static_cast<std::uint16_t>(running_[1]));
    }
    // The hand: the DPI button and the profile button. Neither changes the memory: the mouse
    // keeps its running profile and stage apart from it.
    std::vector<std::string> buttons() const override { return {"DPI button", "profile button"}; }
    void press(const std::string& button) override {
        unit_.device->press(1, button == "DPI button" ? dpiButton : profileButton);
        const auto model = unit_.model();
        if (model.activeProfile[0] == 0x00) running_ = model.activeProfile;
        pickedStage_ = model.activeStage;
    }
    // The stage the mouse runs, or the profile.
    std::optional<Bytes> buttonsValue(const std::string& button) const override {
        const auto model = unit_.model();
        if (button == "DPI button") return Bytes{model.activeStage};
        return Bytes(model.activeProfile.begin(), model.activeProfile.end());
    }
    // The mouse runs the profile the press left running (runsWhatMemoryHolds tells), at the
    // stage picked where that profile has it.
    std::optional<bool> keepsPress(const std::vector<Bytes>& side,
                                   const std::vector<Bytes>& /*other*/) const override {
        if (!pickedStage_) return std::nullopt;
        const auto model = unit_.model();
        if (*pickedStage_ >= stagesIn(side.at(running_[1]))) return std::nullopt;
        return model.activeStage == *pickedStage_;
    }

    // A unit of the same model and id whose profiles hold other stages and timers.
    void replaceWithOtherUnit() override {
        auto memory = cutReceiver(id_)->model(1)->memory;
        memory[0x0001] = LogitechEmulator::profileSector({1000, 2000});
        memory[0x0002] = LogitechEmulator::profileSector({500, 1500}, 900);
        first_ = std::exchange(unit_.device, cutReceiver(id_, std::move(memory)));
        unit_.device->setElapse([clock = unit_.clock](Seconds span) { clock->advance(span); });
        unit_.connect();
    }
    bool putBackFirstUnit() override {
        if (!first_) return false;
        unit_.device = std::move(first_);
        reopen();
        return true;
    }

    // A unit of the same model and id whose directory and profile sectors hold `memory`; none
    // where a sector is of another length than the mouse keeps.
    bool replaceWithTwin(const std::vector<Bytes>& memory) override {
        if (!cobaltine::testing::isShapedLike(memory, this->memory())) return false;
        auto sectors = unit_.model().memory;
        for (std::uint16_t address = 0x0000; address <= 0x0005; ++address)
            sectors[address] = memory[address];
        unit_.device = cutReceiver(id_, std::move(sectors));
        unit_.device->setElapse([clock = unit_.clock](Seconds span) { clock->advance(span); });
        unit_.connect();
        return true;
    }

  private:
    UnitID id_;
    Operation operation_;
    EmulatedMouse unit_;
    // The unit another one took the place of, until it is put back.
    std::shared_ptr<LogitechEmulator> first_;
    std::array<std::uint8_t, 2> running_{};
    std::optional<std::uint8_t> pickedStage_;
};

struct Row {
    std::string what;
    Setup setup;
    Operation operation;
};

// Sweeps every row with a unit id and with an all-zero one.
void sweepRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        for (const bool isShared : {false, true}) {
            const UnitID id = isShared ? zeroID : ownID;
            cobaltine::testing::sweepCuts(cobaltine::testing::CutCase{
                .name = row.what + (isShared ? ", unit id all zeros" : ""),
                .make = [id, row]() -> std::unique_ptr<cobaltine::testing::CutUnit> {
                    return std::make_unique<LogitechCutUnit>(id, row.setup, row.operation);
                },
                .isShared = isShared,
            });
        }
    }
}

TEST(LogitechCutSweep, ASettingOrAnAssignmentCutAfterEveryRequestIsRecoveredWhole) {
    sweepRows({
        {"a setting on the running profile 1", nothing, setting},
        {"a setting on the running profile 2", runProfileTwo, setting},
        {"an assignment on the running profile 1", nothing, assignment},
        {"an assignment on the running profile 2", runProfileTwo, assignment},
    });
}

TEST(LogitechCutSweep, ARestoreCutAfterEveryRequestIsRecoveredWhole) {
    sweepRows({
        {"the restore of an assignment on the running profile", onRunning(assignment), restore},
        {"the restore of a setting on another profile", onProfileTwo(setting), restore},
        {"the restore of an assignment on the running profile and a setting on another",
         [](LogitechMouse& mouse) {
             onRunning(assignment)(mouse);
             onProfileTwo(setting)(mouse);
         },
         restore},
        // Profile 1's sector is put back first: a cut inside profile 2's write leaves the mouse
        // on its factory profile, and the recovery must bring profile 2 back, not profile 1.
        {"the restore of a setting on profile 1 and one on profile 2, while profile 2 runs",
         [](LogitechMouse& mouse) {
             onRunning(setting)(mouse);
             runProfileTwo(mouse);
             onRunning(setting)(mouse);
         },
         restore},
    });
}

}  // namespace
}  // namespace cobaltine::logitech
