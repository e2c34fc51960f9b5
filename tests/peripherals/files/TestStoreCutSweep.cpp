// The store's own unit through the cut sweep every family runs: a mouse whose DPI button steps
// its stage round all five stages, whatever its block enables, so that a pick the new side does
// not enable meets a recovery that completes over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peripherals/files/PersistentStore.h"
#include "tests/peripherals/files/MemoryOriginals.h"
#include "tests/support/CutSweep.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// The sensor block "s": its DPI, how many stages it enables (0 up to it), and the stage the DPI
// button moves; the lighting block "l". Each is read, written and settled (the mouse then runs
// it) in one report. The write goes to the lighting first.
class StageMouse {
  public:
    Bytes sensor{10, 5, 3};
    Bytes light{4};
    Bytes runsSensor = sensor;
    Bytes runsLight = light;
    std::size_t reports = 0;
    std::size_t writes = 0;
    std::optional<std::size_t> power;
    // Each access to the sensor block, by report: true for a write.
    std::vector<std::pair<std::size_t, bool>> sensorAccesses;
    std::optional<std::size_t> pressAfter;
    std::function<void()> press;

    [[nodiscard]] bool report() {
        if (power && *power == 0) return false;
        if (power) --*power;
        ++reports;
        return true;
    }
    void reported() {
        if (!pressAfter) return;
        if (--*pressAfter > 0) return;
        pressAfter.reset();
        std::exchange(press, {})();
    }
    Bytes& region(const std::string& name) { return name == "s" ? sensor : light; }
    Bytes& running(const std::string& name) { return name == "s" ? runsSensor : runsLight; }

    Step step(const std::string& name, Bytes wanted) {
        Step made(
            name, std::move(wanted), [](const Bytes&) { return true; },
            [this, name]() -> Result<Bytes> {
                if (!report()) return fail(PeripheralError::failure);
                if (name == "s") sensorAccesses.emplace_back(reports, false);
                Bytes read = region(name);
                reported();
                return read;
            },
            [this, name](const Bytes& bytes) -> Status {
                if (!report()) return fail(PeripheralError::failure);
                if (name == "s") sensorAccesses.emplace_back(reports, true);
                region(name) = bytes;
                ++writes;
                reported();
                return ok();
            },
            [this, name](const Bytes&, const Bytes&) -> Status {
                if (!report()) return fail(PeripheralError::failure);
                running(name) = region(name);
                ++writes;
                reported();
                return ok();
            });
        if (name != "s") return made;
        // The mouse runs a stage its block enables; one it does not is the side's.
        return made.setByUser({{2, 1}}, {}, [](const Bytes& side, const Bytes& picked) {
            return picked[2] < picked[1] ? picked : side;
        });
    }
};

class StageCutUnit final : public CutUnit {
  public:
    static constexpr const char* button = "the DPI button";

    [[nodiscard]] Status operate() override {
        return store().transaction({mouse_->step("l", {8}), mouse_->step("s", {20, 4, 3})});
    }
    [[nodiscard]] std::size_t reports() const override { return mouse_->reports; }
    [[nodiscard]] std::size_t writes() const override { return mouse_->writes; }
    void cutPowerAfter(std::size_t count) override { mouse_->power = count; }
    // The power back: the mouse runs what its memory holds.
    void reopen() override {
        mouse_->power.reset();
        mouse_->pressAfter.reset();
        mouse_->runsSensor = mouse_->sensor;
        mouse_->runsLight = mouse_->light;
    }
    [[nodiscard]] Result<Journal::State> journalState() override { return store().state(); }
    [[nodiscard]] Result<Recovery> recover() override {
        return store().recover({mouse_->step("l", {8}), mouse_->step("s", {20, 4, 3})});
    }
    [[nodiscard]] std::vector<Bytes> memory() const override {
        return {mouse_->sensor, mouse_->light};
    }
    [[nodiscard]] std::optional<bool> runsWhatMemoryHolds() const override {
        return mouse_->runsSensor == mouse_->sensor && mouse_->runsLight == mouse_->light;
    }
    [[nodiscard]] std::vector<std::string> buttons() const override { return {button}; }
    // The next of the five stages, stored and run.
    void press(const std::string&) override {
        Bytes& sensor = mouse_->sensor;
        sensor[2] = static_cast<std::uint8_t>((sensor[2] + 1) % 5);
        mouse_->runsSensor[2] = sensor[2];
        pressed_ = Pressed{sensor[2], mouse_->reports};
    }
    [[nodiscard]] bool afterReports(std::size_t count, std::function<void()> action) override {
        mouse_->pressAfter = count == 0 ? std::nullopt : std::optional(count);
        mouse_->press = std::move(action);
        return true;
    }
    [[nodiscard]] std::optional<Bytes> buttonsValue(const std::string&) const override {
        return Bytes{mouse_->sensor[2]};
    }
    [[nodiscard]] std::vector<Bytes> apartFromUsersBytes(std::vector<Bytes> memory) const override {
        memory.at(0).at(2) = 0;
        return memory;
    }
    // The mouse holds and runs the stage picked where the side enables it, else the side's, once a
    // read of the block saw the pick; before one, or seen only by the read-back of the write just
    // before it (which takes it for the user's, and nothing is written after it), only a stage
    // the side enables is held as picked. A pick the write right after it goes over cannot be
    // told (a press on the very write).
    [[nodiscard]] std::optional<bool> keepsPress(const std::vector<Bytes>& side,
                                                 const std::vector<Bytes>& other) const override {
        if (!pressed_) return std::nullopt;
        const std::uint8_t stage = pressed_->stage;
        if (side[0][2] == stage || other[0][2] == stage) return std::nullopt;
        const bool isEnabled = stage < side[0][1];
        const auto next = std::ranges::find_if(mouse_->sensorAccesses, [this](const auto& access) {
            return access.first > pressed_->at;
        });
        const bool isAfterAWrite =
            next != mouse_->sensorAccesses.begin() && std::prev(next)->second;
        if ((next == mouse_->sensorAccesses.end() || isAfterAWrite) && !isEnabled)
            return std::nullopt;
        if (next != mouse_->sensorAccesses.end() && next->second && next->first == pressed_->at + 1)
            return std::nullopt;
        return *runsWhatMemoryHolds() && mouse_->sensor[2] == (isEnabled ? stage : side[0][2]);
    }
    // Another mouse of the model, its lighting of neither side.
    void replaceWithOtherUnit() override {
        if (!first_) first_ = mouse_;
        mouse_ = std::make_shared<StageMouse>(*mouse_);
        mouse_->light = mouse_->runsLight = {9};
        reopen();
    }
    [[nodiscard]] bool putBackFirstUnit() override {
        if (!first_) return false;
        mouse_ = std::exchange(first_, nullptr);
        reopen();
        return true;
    }

  private:
    struct Pressed {
        std::uint8_t stage;
        std::size_t at;
    };

    [[nodiscard]] PersistentStore store() const {
        return PersistentStore(UnitOriginals(files_, "test", UnitKey(0x1532, 0x0084, std::nullopt)));
    }

    std::shared_ptr<MemoryOriginals> files_ = std::make_shared<MemoryOriginals>();
    std::shared_ptr<StageMouse> mouse_ = std::make_shared<StageMouse>();
    std::shared_ptr<StageMouse> first_;
    std::optional<Pressed> pressed_;
};

TEST(StoreCutSweep, AMouseWhoseButtonStepsRoundStagesItsMemoryDoesNotEnable) {
    sweepCuts(CutCase{.name = "a DPI, its stages and the lighting, no serial",
                      .make = [] { return std::make_unique<StageCutUnit>(); },
                      .isShared = true});
}

}  // namespace
