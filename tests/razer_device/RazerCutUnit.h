#pragma once
// RazerCutUnit: an emulated Razer mouse or keyboard with its originals folder, as the power-cut
// sweep drives it. The unit is brought into the state an operation starts from by a set-up that
// runs uncut; each reopening powers the device up again and makes a new channel, as after a
// restart of the program.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/EmulatedUnit.h"
#include "tests/support/CutSweep.h"

namespace cobaltine::razer::testing {

class RazerCutUnit final : public cobaltine::testing::CutUnit {
  public:
    using Operation = std::function<Status(Channel&)>;

    // A unit of `model` after `setUp`, and `other` for the unit put in its place.
    RazerCutUnit(RazerEmulator::Model model, RazerEmulator::Model other, const Operation& setUp,
                 Operation operation)
        : unit_(std::move(model)), other_(std::move(other)), operation_(std::move(operation)) {
        EXPECT_EQ(setUp(*unit_.channel), ok()) << "the state the operation starts from";
        unit_.connect();
    }

    // A sweep row of the operation: with the model's serial, or with one of zeros (a unit that
    // shares its store with every unit of its model, and another unit tried in its place).
    [[nodiscard]] static cobaltine::testing::CutCase row(std::string name,
                                                         RazerEmulator::Model model,
                                                         Operation setUp, Operation operation,
                                                         bool isShared) {
        if (isShared) model.serial = "000000000000";
        const RazerEmulator::Model other = anotherUnit(model);
        return {
            .name = std::move(name) + (isShared ? ", serial of zeros" : ", with a serial"),
            .make = [=] { return std::make_unique<RazerCutUnit>(model, other, setUp, operation); },
            .isShared = isShared};
    }

    [[nodiscard]] Status operate() override { return operation_(*unit_.channel); }
    [[nodiscard]] std::size_t reports() const override {
        return static_cast<std::size_t>(unit_.device->writeCount());
    }
    void cutPowerAfter(std::size_t count) override {
        unit_.device->setFaults({.powerCutAfter = static_cast<int>(count)});
    }
    void reopen() override {
        unit_.device->powerCycle();
        unit_.connect();
    }
    [[nodiscard]] Result<Journal::State> journalState() override {
        return unit_.channel->journalState();
    }
    [[nodiscard]] Result<Recovery> recover() override { return unit_.channel->recoverJournal(); }
    // Every value the device keeps: each store's buttons or keys, the settings in effect, the
    // polling slots and the analog keys' records.
    [[nodiscard]] std::vector<Bytes> memory() const override {
        std::vector<Bytes> values;
        for (const auto& [address, value] : unit_.device->contents()) {
            Bytes entry = address;
            entry.insert(entry.end(), value.begin(), value.end());
            values.push_back(std::move(entry));
        }
        return values;
    }
    [[nodiscard]] std::optional<bool> runsWhatMemoryHolds() const override {
        return unit_.device->runsActiveProfile();
    }
    void replaceWithOtherUnit() override {
        unit_.device = std::make_shared<RazerEmulator>(other_);
        unit_.connect();
    }

  private:
    EmulatedUnit unit_;
    RazerEmulator::Model other_;
    Operation operation_;
};

}  // namespace cobaltine::razer::testing
