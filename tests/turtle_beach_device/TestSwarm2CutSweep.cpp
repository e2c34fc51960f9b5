// The Swarm II's journaled table writes through the cut sweep, on each path: behind the receiver
// and on a cable without a usable serial (the store every Burst II Pro shares), and on a cable
// with its serial. The mouse stores a table record by record, so the power is cut after every
// record of a table as well as after every other report. Slot 3 of each table an operation
// writes goes between key A, the mouse's own, and Ctrl+B; the other mouse holds Alt+B there, a
// record whose every byte is one of the two sides' and which is yet neither. The mouse runs a
// table as soon as it holds it (no table write needs a further step to take effect), so there is
// nothing more to ask it of what it runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Swarm2Rig.h"
#include "tests/support/CutSweep.h"

namespace cobaltine::turtlebeach::testing {
namespace {

using cobaltine::testing::CutCase;
using cobaltine::testing::CutUnit;

constexpr int swarm2SweptSlot = 3;

const InputAction swarm2KeyA = InputAction::key(0x00, 0x04);
const InputAction swarm2CtrlB = InputAction::key(0x01, 0x05);
const InputAction swarm2AltB = InputAction::key(0x04, 0x05);

struct Swarm2SweptPath {
    std::string name;
    Swarm2Rig::Connection connection;
    std::string serial;  // the cable's; none through the receiver
    bool isShared;
};

// A table as (profile index, layer flag).
using Swarm2SweptTable = std::pair<int, bool>;

struct Swarm2SweptOperation {
    std::string name;
    int active;  // the active profile's index
    // The tables the operation writes: slot 3 of each holds key A before the program writes.
    std::vector<Swarm2SweptTable> tables;
    // Assignments through the driver before the operation, as (set, entry).
    std::vector<std::pair<int, InputEntry>> before;
    std::function<Status(Swarm2Mouse&)> run;
    // Assignments through the mouse's other path, before those above.
    std::vector<std::pair<int, InputEntry>> beforeElsewhere;
    // Assignments on another Burst II Pro behind a receiver of its own, before everything: the
    // shared store keeps that mouse's tables as their originals.
    std::vector<std::pair<int, InputEntry>> beforeAnotherMouse;
};

// Puts an action into slot 3 of the tables, as the mouse held it before the program wrote to it.
void swarm2HoldInSlot(Swarm2Emulator& mouse, const std::vector<Swarm2SweptTable>& tables,
                      const InputAction& action) {
    for (const auto& [profile, isLayer] : tables) {
        const auto record = Swarm2::Button::record(action, profile);
        ASSERT_TRUE(record);
        Bytes table = mouse.table(profile, isLayer);
        std::ranges::copy(*record, table.begin() + 4 * swarm2SweptSlot);
        mouse.setTable(profile, isLayer, table);
    }
}

// One Burst II Pro on one path, brought to where the operation starts; its memory is every table
// of the five profiles.
class Swarm2CutUnit final : public CutUnit {
  public:
    Swarm2CutUnit(Swarm2SweptPath path, Swarm2SweptOperation operation)
        : path_(std::move(path)),
          operation_(std::move(operation)),
          rig_(std::make_unique<Swarm2Rig>(path_.connection)) {
        rig_->mouse->setProfiles(operation_.active, Swarm2Emulator::profileLimit, 0);
        swarm2HoldInSlot(*rig_->mouse, operation_.tables, swarm2KeyA);
        assignOnAnotherMouse();
        assignElsewhere();
        device_ = open(*rig_);
        for (const auto& [set, entry] : operation_.before) {
            EXPECT_TRUE(device_->setInput(entry, set)) << operation_.name;
        }
        start_ = memory();
    }

    [[nodiscard]] Status operate() override { return operation_.run(*device_); }
    [[nodiscard]] std::size_t reports() const override { return current().mouse->stores(); }
    [[nodiscard]] std::size_t writes() const override {
        // Reads (0x1C) and the receiver's sessions (0x0F) leave the memory as it is.
        return static_cast<std::size_t>(
            std::ranges::count_if(current().mouse->orders(),
                                  [](std::uint8_t order) { return order != 0x1C && order != 0x0F; }));
    }
    void cutPowerAfter(std::size_t count) override {
        current().mouse->cutPowerAfterStores(static_cast<int>(count));
    }
    void reopen() override {
        current().mouse->powerCycle();
        device_ = open(current());
    }
    [[nodiscard]] Result<Journal::State> journalState() override { return device_->journalState(); }
    [[nodiscard]] Result<Recovery> recover() override { return device_->recoverJournal(); }
    [[nodiscard]] std::vector<Bytes> memory() const override {
        std::vector<Bytes> tables;
        for (int profile = 0; profile < Swarm2Emulator::profileLimit; ++profile)
            for (const bool isLayer : {false, true})
                tables.push_back(current().mouse->table(profile, isLayer));
        return tables;
    }
    // Another Burst II Pro on the same path, behind the same store: its tables are this one's as
    // the operation found them, but with Alt+B in slot 3 of those the operation writes.
    void replaceWithOtherUnit() override {
        other_ = std::make_unique<Swarm2Rig>(path_.connection);
        other_->originals = rig_->originals;
        std::size_t at = 0;
        for (int profile = 0; profile < Swarm2Emulator::profileLimit; ++profile)
            for (const bool isLayer : {false, true})
                other_->mouse->setTable(profile, isLayer, start_[at++]);
        swarm2HoldInSlot(*other_->mouse, operation_.tables, swarm2AltB);
        other_->mouse->setProfiles(operation_.active, Swarm2Emulator::profileLimit, 0);
        device_ = open(*other_);
    }

    [[nodiscard]] bool putBackFirstUnit() override {
        if (!other_) return false;
        other_.reset();
        reopen();
        return true;
    }

    // Another Burst II Pro on the same path, behind the same store, whose tables hold `memory`;
    // none where a table is of another length than the mouse keeps.
    [[nodiscard]] bool replaceWithTwin(const std::vector<Bytes>& memory) override {
        if (!cobaltine::testing::isShapedLike(memory, this->memory())) return false;
        auto twin = std::make_unique<Swarm2Rig>(path_.connection);
        twin->originals = rig_->originals;
        std::size_t at = 0;
        for (int profile = 0; profile < Swarm2Emulator::profileLimit; ++profile)
            for (const bool isLayer : {false, true})
                twin->mouse->setTable(profile, isLayer, memory[at++]);
        twin->mouse->setProfiles(operation_.active, Swarm2Emulator::profileLimit, 0);
        other_ = std::move(twin);
        device_ = open(*other_);
        return true;
    }

  private:
    // Runs the assignments of another mouse, whose slot 7 holds a record of its own (the middle
    // button), behind its own receiver over the same originals folder.
    void assignOnAnotherMouse() {
        if (operation_.beforeAnotherMouse.empty()) return;
        Swarm2Rig another(Swarm2Rig::Connection::receiver);
        another.originals = rig_->originals;
        for (const bool isLayer : {false, true}) {
            const auto own = Swarm2::Button::record(InputAction::mouse(MouseButton::middle), 0);
            ASSERT_TRUE(own);
            Bytes table = another.mouse->table(0, isLayer);
            std::ranges::copy(*own, table.begin() + 7 * 4);
            another.mouse->setTable(0, isLayer, table);
        }
        const auto device = another.device();
        for (const auto& [set, entry] : operation_.beforeAnotherMouse) {
            EXPECT_TRUE(device->setInput(entry, set)) << operation_.name;
        }
    }
    // Runs the assignments of the other path on this mouse over the same originals folder: behind
    // the receiver for a cable with its serial; on a cable with its serial through the receiver
    // and on a cable without one, which files in the receiver's store.
    void assignElsewhere() {
        if (operation_.beforeElsewhere.empty()) return;
        const bool isOtherTheReceiver =
            path_.connection == Swarm2Rig::Connection::cable && !path_.isShared;
        const auto reached = rig_->mouse->otherPath();
        // A cable without a serial reaches another cable of the mouse through the receiver's.
        Swarm2Rig elsewhere(isOtherTheReceiver ||
                                    reached->connection() == Swarm2Rig::Connection::cable
                                ? reached
                                : reached->otherPath());
        elsewhere.originals = rig_->originals;
        const auto device = isOtherTheReceiver ? elsewhere.device() : elsewhere.device("CABLE01");
        for (const auto& [set, entry] : operation_.beforeElsewhere) {
            EXPECT_TRUE(device->setInput(entry, set)) << operation_.name;
        }
    }
    [[nodiscard]] Swarm2Rig& current() const { return other_ ? *other_ : *rig_; }
    [[nodiscard]] std::unique_ptr<Swarm2Mouse> open(Swarm2Rig& rig) const {
        return path_.connection == Swarm2Rig::Connection::cable ? rig.device(path_.serial)
                                                                : rig.device();
    }

    Swarm2SweptPath path_;
    Swarm2SweptOperation operation_;
    std::unique_ptr<Swarm2Rig> rig_;
    std::unique_ptr<Swarm2Rig> other_;
    std::unique_ptr<Swarm2Mouse> device_;
    std::vector<Bytes> start_;  // the memory where the operation starts
};

// Each journaled table write: an assignment in the active profile's button table, in another
// profile's (the same table while profile 2 is active) and in the layer table; a restore of
// three tables, two records in each of the first two, so that a cut between records leaves a
// table that shows the cut; and a restore after the other path changed two tables and this path
// one of them, which writes the table only the other path changed with that path's original;
// and that restore where another mouse behind a receiver had its buttons changed first, so that
// the shared store's original of them is that mouse's: the restore writes the layer alone.
std::vector<Swarm2SweptOperation> swarm2SweptOperations() {
    const auto assign = [](int set) {
        return [set](Swarm2Mouse& m) {
            return m.setInput(InputEntry{swarm2SweptSlot, swarm2CtrlB}, set);
        };
    };
    const Swarm2SweptTable buttons{0, false};
    const Swarm2SweptTable layer{0, true};
    const Swarm2SweptTable otherButtons{1, false};
    const InputEntry ctrlB{swarm2SweptSlot, swarm2CtrlB};
    const InputEntry dpiDown{5, InputAction::device(DeviceAction::dpiDown)};
    return {
        {"an assignment in the active profile's buttons", 0, {buttons}, {}, assign(1), {}, {}},
        {"an assignment in another profile's buttons", 1, {buttons}, {}, assign(1), {}, {}},
        {"an assignment in the active profile's layer", 0, {layer}, {}, assign(17), {}, {}},
        {"a restore of the active profile's tables and another's buttons",
         0,
         {buttons, layer, otherButtons},
         {{1, ctrlB}, {1, dpiDown}, {17, ctrlB}, {17, dpiDown}, {2, ctrlB}},
         [](Swarm2Mouse& m) { return m.restoreOriginal(); },
         {},
         {}},
        {"a restore of the tables the other path changed",
         0,
         {buttons, layer},
         {{1, dpiDown}},
         [](Swarm2Mouse& m) { return m.restoreOriginal(); },
         {{1, ctrlB}, {17, ctrlB}},
         {}},
        {"a restore of the tables the other path changed, another mouse's changed first",
         0,
         {buttons, layer},
         {{1, dpiDown}},
         [](Swarm2Mouse& m) { return m.restoreOriginal(); },
         {{1, ctrlB}, {17, ctrlB}},
         {{1, dpiDown}}},
    };
}

void swarm2SweepPath(const Swarm2SweptPath& path) {
    for (const Swarm2SweptOperation& operation : swarm2SweptOperations()) {
        cobaltine::testing::sweepCuts(CutCase{
            .name = operation.name + ", " + path.name,
            .make = [path, operation]() -> std::unique_ptr<CutUnit> {
                return std::make_unique<Swarm2CutUnit>(path, operation);
            },
            .isShared = path.isShared,
        });
    }
}

TEST(Swarm2CutSweep, ByReceiver) {
    swarm2SweepPath({"by receiver", Swarm2Rig::Connection::receiver, "", true});
}

TEST(Swarm2CutSweep, OnACableWithItsSerial) {
    swarm2SweepPath({"on a cable with its serial", Swarm2Rig::Connection::cable, "CABLE01", false});
}

TEST(Swarm2CutSweep, OnACableWhoseSerialIsAllZeros) {
    swarm2SweepPath(
        {"on a cable whose serial is all zeros", Swarm2Rig::Connection::cable, "000000", true});
}

}  // namespace
}  // namespace cobaltine::turtlebeach::testing
