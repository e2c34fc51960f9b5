#pragma once
// KoneAirCutUnit: an emulated Kone Pro Air and its mouse object as the power-cut sweep drives
// them. The power fails after a number of accepted write reports (reads do not count). Memory is
// every slot's contents with the light bytes the mouse turns by itself set aside; the mouse runs
// what its memory holds when it is back on its active profile after reading another one.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KoneAirRig.h"
#include "TurtleBeachCutUnit.h"

namespace cobaltine::turtlebeach::testing {

class KoneAirCutUnit final : public TurtleBeachCutUnit<KoneAirRig, TurtleBeachMouse> {
  public:
    // The light block's offset in a record, its automatic effect's code, and the colour bytes
    // that effect turns.
    static constexpr std::size_t lightAt = 25;
    static constexpr std::uint8_t automatic = 0x09;
    static constexpr std::size_t turnsFrom = 5;
    static constexpr std::size_t turnsTo = 10;
    // The battery effect's code, and the light byte of the brightness.
    static constexpr std::uint8_t battery = 0x0A;
    static constexpr std::size_t brightness = 3;

    // A unit with this serial (empty: none), brought by `prepare` to where `operation` starts.
    KoneAirCutUnit(const std::string& serial, const Prepare& prepare, Operation operation)
        : TurtleBeachCutUnit(prepare, std::move(operation),
                             KoneAirEmulator::Model{.serialNumber = serial}) {
        (void)rig_.device->identify();
    }

    // A row of the sweep: the operation with a serial and without one.
    [[nodiscard]] static std::vector<cobaltine::testing::CutCase> rows(const std::string& name,
                                                                       const Prepare& prepare,
                                                                       const Operation& operation) {
        return withAndWithoutSerial<KoneAirCutUnit>(
            name, "KA0001", [prepare, operation](const std::string& serial) {
                return std::make_unique<KoneAirCutUnit>(serial, prepare, operation);
            });
    }

    // Every used slot shows the automatic effect, whose colours the mouse turns on every read.
    static void turning(KoneAirRig& rig) {
        for (int n = 1; n <= rig.mouse->model().profiles; ++n) {
            Bytes light = rig.mouse->block(n, 1);
            light[0] = automatic;
            rig.mouse->setBlock(n, 1, light);
        }
        rig.mouse->setFaults({.drivesAutomatic = true});
    }

    // The hand: the DPI button moves the active profile's stage to its next one whose DPI is on.
    [[nodiscard]] std::vector<std::string> buttons() const override { return {dpiButton}; }
    void press(const std::string& button) override {
        if (button != dpiButton) return;
        rig_.mouse->pressDPIButton();
        const int active = rig_.mouse->active();
        const Bytes slot = rig_.mouse->slot(active);
        if (slot.size() == KoneAirEmulator::recordLength) pressed_ = std::pair(active, slot[stageAt]);
    }
    // The active profile's stage.
    [[nodiscard]] std::optional<Bytes> buttonsValue(const std::string& button) const override {
        if (button != dpiButton) return std::nullopt;
        const Bytes slot = rig_.mouse->slot(rig_.mouse->active());
        if (slot.size() != KoneAirEmulator::recordLength) return std::nullopt;
        return Bytes{slot[stageAt]};
    }
    // Each record with stage 0.
    [[nodiscard]] std::vector<Bytes> apartFromUsersBytes(std::vector<Bytes> memory) const override {
        for (Bytes& slot : memory)
            if (slot.size() == KoneAirEmulator::recordLength) slot[stageAt] = 0;
        return memory;
    }
    // The mouse holds the stage picked where the side's record has its DPI on, else the side's
    // stage, and runs its active profile.
    [[nodiscard]] std::optional<bool> keepsPress(const std::vector<Bytes>& side,
                                                 const std::vector<Bytes>& other) const override {
        if (!pressed_) return std::nullopt;
        const auto [number, stage] = *pressed_;
        const auto at = static_cast<std::size_t>(number - 1);
        const auto stageOf = [at](const std::vector<Bytes>& memory) -> std::optional<std::uint8_t> {
            if (memory.at(at).size() != KoneAirEmulator::recordLength) return std::nullopt;
            return memory.at(at)[stageAt];
        };
        if (stageOf(side) == stage || stageOf(other) == stage) return std::nullopt;
        const Bytes now = rig_.mouse->slot(number);
        if (now.size() != KoneAirEmulator::recordLength || !stageOf(side)) return false;
        const Bytes& record = side.at(at);
        const std::size_t dpiAt = Kone::Profile::entryLength + 4 + 2 * std::size_t{stage};
        const bool isOn = stage < 5 && (record[dpiAt] != 0 || record[dpiAt + 1] != 0);
        return *runsWhatMemoryHolds() && now[stageAt] == (isOn ? stage : *stageOf(side));
    }

    [[nodiscard]] std::size_t reports() const override {
        return static_cast<std::size_t>(rig_.mouse->writesStored());
    }
    // The write requests that change the mouse's memory or the profile it runs; a selection
    // only aims the reads of another profile, and is undone after them.
    [[nodiscard]] std::size_t writes() const override {
        std::size_t count = 0;
        for (const Bytes& request : rig_.mouse->requests())
            if (request.size() > 1 && request[0] == 0x10 && request[1] != 0x13) ++count;
        return count;
    }
    // The new mouse object learns the product first, which its journal is filed under.
    void reopen() override {
        TurtleBeachCutUnit::reopen();
        (void)rig_.device->identify();
    }
    [[nodiscard]] std::vector<Bytes> memory() const override {
        std::vector<Bytes> slots = rig_.slots();
        for (Bytes& slot : slots)
            if (slot.size() == KoneAirEmulator::recordLength && slot[lightAt] == automatic)
                std::fill(slot.begin() + lightAt + turnsFrom, slot.begin() + lightAt + turnsTo + 1,
                          0);
        return slots;
    }
    [[nodiscard]] std::optional<bool> runsWhatMemoryHolds() const override {
        return rig_.mouse->selected() == rig_.mouse->active();
    }
    // Another Kone Pro Air without a serial on the same active profile, with profiles 1 to 4 of
    // its own: each lights up after 9 idle minutes, which no operation of the sweep writes.
    void replaceWithOtherUnit() override {
        keepFirstUnit([this, mouse = rig_.mouse, gate = rig_.gate] {
            rig_.mouse = mouse;
            rig_.gate = gate;
        });
        const int active = rig_.mouse->active();
        rig_.mouse = std::make_shared<KoneAirEmulator>(KoneAirEmulator::Model{.serialNumber = ""});
        rig_.mouse->setElapse([clock = rig_.clock](Seconds span) { clock->advance(span); });
        for (int n = 1; n <= 4; ++n) {
            Bytes record{0x01, static_cast<std::uint8_t>(n), 0x00, 0x00, 0x00};
            for (std::uint8_t id = 0; id < 5; ++id) {
                const Bytes block = rig_.mouse->block(n, id);
                record.insert(record.end(), block.begin(), block.end());
            }
            record[Kone::Profile::entryLength + 17] = 9;
            rig_.mouse->setSlot(n, record);
        }
        rig_.mouse->setActive(active);
        rig_.gate = std::make_shared<KoneAirGate>(rig_.mouse);
        rig_.reopen();
        (void)rig_.device->identify();
    }

    // Another Kone Pro Air without a serial on the same active profile whose slots hold
    // `memory`; none where a slot is of another length than the mouse keeps.
    [[nodiscard]] bool replaceWithTwin(const std::vector<Bytes>& memory) override {
        if (!cobaltine::testing::isShapedLike(memory, this->memory())) return false;
        const int active = rig_.mouse->active();
        rig_.mouse = std::make_shared<KoneAirEmulator>(KoneAirEmulator::Model{.serialNumber = ""});
        rig_.mouse->setElapse([clock = rig_.clock](Seconds span) { clock->advance(span); });
        for (std::size_t at = 0; at < memory.size(); ++at)
            rig_.mouse->setSlot(static_cast<int>(at) + 1, memory[at]);
        rig_.mouse->setActive(active);
        rig_.gate = std::make_shared<KoneAirGate>(rig_.mouse);
        rig_.reopen();
        (void)rig_.device->identify();
        return this->memory() == memory;
    }

  private:
    static constexpr const char* dpiButton = "the DPI button";
    // The active stage's byte in a record: sensor byte 3, after the table entry.
    static constexpr std::size_t stageAt = Kone::Profile::entryLength + 3;
    // The slot whose stage the press moved, and the stage it moved to.
    std::optional<std::pair<int, std::uint8_t>> pressed_;
};

}  // namespace cobaltine::turtlebeach::testing
