#pragma once
// ViaCutUnit: an emulated VIA keyboard with its originals folder, as the power-cut sweep drives
// it. The unit is brought into the state an operation starts from by a set-up that runs uncut;
// each reopening powers the keyboard up again and makes a new keyboard object, as after a restart
// of the program. The keyboard runs its memory as it holds it: there is nothing else in effect.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "peripherals/files/OriginalFiles.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/CutSweep.h"
#include "tests/via_device/ViaBench.h"
#include "via_device/Via.h"
#include "via_device/ViaKeyboard.h"

namespace cobaltine::via::testing {

class ViaCutUnit final : public cobaltine::testing::CutUnit {
  public:
    using Operation = std::function<Status(ViaKeyboard&)>;

    ViaCutUnit(ViaEmulator::Model model, const Operation& setUp, Operation operation)
        : bench_(std::move(model)),
          files_(std::make_shared<OriginalFiles>(folder_.store())),
          operation_(std::move(operation)) {
        connect();
        EXPECT_EQ(setUp(*keyboard_), ok()) << "the state the operation starts from";
        connect();
    }

    // A sweep row of the operation on a B1 Pro on its cable: with a serial, or without one (a
    // unit that shares its store with every unit of its model, and another unit tried in its
    // place).
    [[nodiscard]] static cobaltine::testing::CutCase row(std::string name, Operation setUp,
                                                         Operation operation, bool isShared) {
        ViaEmulator::Model model = ViaEmulator::Model::b1ProWired();
        model.serialNumber = isShared ? "" : "X1";
        model.answersReceiverState = true;  // no wait for the receiver question
        return {.name = std::move(name) + (isShared ? ", without a serial" : ", with a serial"),
                .make = [=] { return std::make_unique<ViaCutUnit>(model, setUp, operation); },
                .isShared = isShared};
    }

    [[nodiscard]] Status operate() override { return operation_(*keyboard_); }
    [[nodiscard]] std::size_t reports() const override {
        return static_cast<std::size_t>(bench_.emulator->writesStored());
    }
    void cutPowerAfter(std::size_t count) override {
        bench_.emulator->setFaults(
            {.powerCutAfter = bench_.emulator->writesStored() + static_cast<int>(count)});
    }
    void reopen() override {
        bench_.emulator->powerCycle();
        connect();
    }
    [[nodiscard]] Result<Journal::State> journalState() override {
        return keyboard_->journalState();
    }
    [[nodiscard]] Result<Recovery> recover() override { return keyboard_->recoverJournal(); }
    // The keymap, the sleep record and the debounce pair.
    [[nodiscard]] std::vector<Bytes> memory() const override {
        const auto [press, release] = bench_.emulator->debounce();
        return {bench_.emulator->keymap(), bench_.emulator->sleepRecord(), Bytes{press, release}};
    }
    // Another keyboard of the model: every keycode with Control added, 900 s of sleep and a
    // debounce of 7 ms each way.
    void replaceWithOtherUnit() override {
        auto other = std::make_shared<ViaEmulator>(bench_.emulator->model());
        Bytes keymap = other->keymap();
        for (std::size_t at = 0; at < keymap.size(); at += 2)
            keymap[at] ^= 0x01;
        other->setKeymap(std::move(keymap));
        const Bytes sleep = other->sleepRecord();
        for (const Via::Request& request :
             {Via::Request::setting(Via::Setting::setSleep,
                                    Bytes{sleep[0], sleep[1], 0x84, 0x03, sleep[4], sleep[5]}),
              Via::Request::setting(Via::Setting::setDebounce, Bytes{7, 7})})
            EXPECT_TRUE(other->write(request.bytes).has_value());
        other->discardPending();
        other->setElapse([clock = bench_.clock](Seconds span) { clock->advance(span); });
        first_ = std::exchange(bench_.emulator, std::move(other));
        connect();
    }
    [[nodiscard]] bool putBackFirstUnit() override {
        if (!first_) return false;
        bench_.emulator = std::move(first_);
        reopen();
        return true;
    }

    // Another keyboard of the model whose keymap, sleep record and debounce pair hold `memory`;
    // none where a region is of another length than the keyboard keeps.
    [[nodiscard]] bool replaceWithTwin(const std::vector<Bytes>& memory) override {
        if (!cobaltine::testing::isShapedLike(memory, this->memory())) return false;
        auto other = std::make_shared<ViaEmulator>(bench_.emulator->model());
        other->setKeymap(memory[0]);
        other->setSleepRecord(memory[1]);
        other->setDebounce(memory[2][0], memory[2][1]);
        other->setElapse([clock = bench_.clock](Seconds span) { clock->advance(span); });
        bench_.emulator = std::move(other);
        connect();
        return true;
    }

  private:
    void connect() {
        keyboard_ = std::make_unique<ViaKeyboard>(
            bench_.emulator, cobaltine::testing::viaCandidate(bench_.emulator->model()), files_,
            bench_.clock);
    }

    cobaltine::testing::TemporaryFolder folder_;
    cobaltine::testing::ViaBench bench_;
    std::shared_ptr<OriginalFiles> files_;
    Operation operation_;
    std::unique_ptr<ViaKeyboard> keyboard_;
    // The keyboard another one took the place of, until it is put back.
    std::shared_ptr<ViaEmulator> first_;
};

}  // namespace cobaltine::via::testing
