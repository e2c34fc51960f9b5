#pragma once
// TurtleBeachCutUnit: what the cut units of the Turtle Beach mice share for the power-cut sweep:
// a rig holding the emulated mouse and its device object, the operation the sweep cuts, the
// device object's journal, and the emulator's power cut. Each mouse adds how its emulator counts
// reports and shows its memory.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/CutSweep.h"

namespace cobaltine::turtlebeach::testing {

template <class Rig, class Device>
class TurtleBeachCutUnit : public cobaltine::testing::CutUnit {
  public:
    using Prepare = std::function<void(Rig&)>;
    using Operation = std::function<Status(Device&)>;

    [[nodiscard]] Status operate() override { return operation_(*rig_.device); }
    [[nodiscard]] Result<Journal::State> journalState() override {
        return rig_.device->journalState();
    }
    [[nodiscard]] Result<Recovery> recover() override { return rig_.device->recoverJournal(); }
    void cutPowerAfter(std::size_t count) override {
        rig_.mouse->cutPowerAfter(static_cast<int>(count));
    }
    [[nodiscard]] bool afterReports(std::size_t count, std::function<void()> action) override {
        rig_.mouse->afterReports(static_cast<int>(count), std::move(action));
        return true;
    }
    // The power comes back and a new device object opens the mouse, as after a restart.
    void reopen() override {
        rig_.mouse->powerCycle();
        rig_.reopen();
    }
    [[nodiscard]] bool putBackFirstUnit() override {
        if (!putBack_) return false;
        std::exchange(putBack_, {})();
        reopen();
        return true;
    }

  protected:
    // Builds the rig from `args`, then brings it by `prepare` to where `operation` starts.
    template <class... Args>
    TurtleBeachCutUnit(const Prepare& prepare, Operation operation, Args&&... args)
        : rig_(std::forward<Args>(args)...), operation_(std::move(operation)) {
        prepare(rig_);
    }

    // Before another mouse takes this one's place: what plugs this one in again.
    void keepFirstUnit(std::function<void()> putBack) {
        if (!putBack_) putBack_ = std::move(putBack);
    }

    Rig rig_;

  private:
    Operation operation_;
    std::function<void()> putBack_;
};

// The rows of one operation: on a unit with `serial`, and on one without a serial.
template <class Unit>
[[nodiscard]] std::vector<cobaltine::testing::CutCase> withAndWithoutSerial(
    const std::string& name, const std::string& serial,
    const std::function<std::unique_ptr<Unit>(const std::string&)>& make) {
    std::vector<cobaltine::testing::CutCase> rows;
    for (const std::string& unit : {serial, std::string()})
        rows.push_back({.name = name + (unit.empty() ? ", no serial" : ""),
                        .make = [make, unit] { return make(unit); },
                        .isShared = unit.empty()});
    return rows;
}

}  // namespace cobaltine::turtlebeach::testing
