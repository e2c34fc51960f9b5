#pragma once
// BurstAirCutUnit: an emulated Burst II Air and its mouse object as the power-cut sweep drives
// them. The mouse has no serial: every unit of the model shares one store. The power fails after a
// number of set reports; memory is every profile's sensor and buttons block.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BurstAirMemoryRig.h"
#include "TurtleBeachCutUnit.h"

namespace cobaltine::turtlebeach::testing {

class BurstAirCutUnit final : public TurtleBeachCutUnit<BurstAirMemoryRig, BurstAirMouse> {
  public:
    static constexpr std::uint8_t sensorBlock = 0x02;
    static constexpr std::uint8_t buttonsBlock = 0x03;
    static constexpr std::uint8_t profileBlock = 0x01;

    BurstAirCutUnit(BurstAirEmulator::Connection connection, const Prepare& prepare,
                    Operation operation)
        : TurtleBeachCutUnit(prepare, std::move(operation), connection) {}

    // A row of the sweep.
    [[nodiscard]] static cobaltine::testing::CutCase row(const std::string& name,
                                                         BurstAirEmulator::Connection connection,
                                                         const Prepare& prepare,
                                                         const Operation& operation) {
        return {
            .name = name,
            .make =
                [=] { return std::make_unique<BurstAirCutUnit>(connection, prepare, operation); },
            .isShared = true};
    }

    // Puts the mouse on another profile (index 1) than its first.
    static void secondActive(BurstAirMemoryRig& rig) {
        Bytes profiles = rig.mouse->block(profileBlock);
        profiles[0] = 1;
        rig.mouse->setBlock(profileBlock, 0, 0, profiles);
    }

    // The hand: the DPI button moves the active profile's stage (sensor byte 1).
    [[nodiscard]] std::vector<std::string> buttons() const override { return {dpiButton}; }
    void press(const std::string& button) override {
        if (button != dpiButton) return;
        rig_.mouse->pressDPIButton();
        const std::uint8_t active = rig_.mouse->block(profileBlock)[0];
        pressed_ = std::pair(active, rig_.mouse->block(sensorBlock, active, 1).at(stageByte));
    }
    // The active profile's stage.
    [[nodiscard]] std::optional<Bytes> buttonsValue(const std::string& button) const override {
        if (button != dpiButton) return std::nullopt;
        const std::uint8_t active = rig_.mouse->block(profileBlock)[0];
        return Bytes{rig_.mouse->block(sensorBlock, active, 1).at(stageByte)};
    }
    // Each sensor block with stage 0.
    [[nodiscard]] std::vector<Bytes> apartFromUsersBytes(std::vector<Bytes> memory) const override {
        for (std::uint8_t p = 0; p < BurstAirEmulator::profileCount; ++p)
            memory.at(2 * p).at(stageByte) = 0;
        return memory;
    }
    // The mouse holds the stage picked: each of the five is always there to run.
    [[nodiscard]] std::optional<bool> keepsPress(const std::vector<Bytes>& side,
                                                 const std::vector<Bytes>& other) const override {
        if (!pressed_) return std::nullopt;
        const auto [profile, stage] = *pressed_;
        if (side.at(2 * profile).at(stageByte) == stage ||
            other.at(2 * profile).at(stageByte) == stage)
            return std::nullopt;
        return rig_.mouse->block(sensorBlock, profile, 1).at(stageByte) == stage;
    }

    [[nodiscard]] std::size_t reports() const override { return rig_.mouse->received().size(); }
    // The write headers and commits that reached the mouse; reads are transfers too.
    [[nodiscard]] std::size_t writes() const override {
        return rig_.written().size() + static_cast<std::size_t>(rig_.transfers(0xC0));
    }
    [[nodiscard]] std::vector<Bytes> memory() const override {
        std::vector<Bytes> blocks;
        for (std::uint8_t p = 0; p < BurstAirEmulator::profileCount; ++p) {
            blocks.push_back(rig_.mouse->block(sensorBlock, p, 1));
            blocks.push_back(rig_.mouse->block(buttonsBlock, p, 0));
        }
        return blocks;
    }
    // Another Burst II Air on the same profile whose every profile has angle snapping on and
    // the middle click on its layer's last slot, which no operation of the sweep writes.
    void replaceWithOtherUnit() override {
        keepFirstUnit([this, mouse = rig_.mouse, exchange = rig_.exchange] {
            rig_.mouse = mouse;
            rig_.exchange = exchange;
        });
        plugAnotherMouse();
        for (std::uint8_t p = 0; p < BurstAirEmulator::profileCount; ++p) {
            Bytes sensor = rig_.mouse->block(sensorBlock, p, 1);
            sensor[37] = 1;
            rig_.mouse->setBlock(sensorBlock, p, 1, sensor);
            Bytes buttons = rig_.mouse->block(buttonsBlock, p);
            buttons[62] = 0x03;
            buttons[63] = 0x01;
            rig_.mouse->setBlock(buttonsBlock, p, 0, buttons);
        }
        rig_.reopen();
    }

    // Another Burst II Air on the same profile whose sensor and buttons blocks hold `memory`;
    // none where a block is of another length than the mouse keeps.
    [[nodiscard]] bool replaceWithTwin(const std::vector<Bytes>& memory) override {
        if (!cobaltine::testing::isShapedLike(memory, this->memory())) return false;
        plugAnotherMouse();
        for (std::uint8_t p = 0; p < BurstAirEmulator::profileCount; ++p) {
            rig_.mouse->setBlock(sensorBlock, p, 1, memory[2 * p]);
            rig_.mouse->setBlock(buttonsBlock, p, 0, memory[2 * p + 1]);
        }
        rig_.reopen();
        return this->memory() == memory;
    }

  private:
    static constexpr const char* dpiButton = "the DPI button";
    static constexpr std::size_t stageByte = 1;

    // Another Burst II Air on the same path, on this one's profile.
    void plugAnotherMouse() {
        const Bytes profiles = rig_.mouse->block(profileBlock);
        const BurstAirEmulator::Connection connection = rig_.mouse->connection();
        rig_.mouse = std::make_shared<BurstAirEmulator>(connection);
        rig_.exchange = std::make_shared<FeatureExchange>(
            rig_.mouse, connection == BurstAirEmulator::Connection::lowEnergy
                            ? BurstAir::LowEnergy::format()
                            : BurstAir::format());
        rig_.mouse->setBlock(profileBlock, 0, 0, profiles);
    }

    // The profile whose stage the press moved, and the stage it moved to.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> pressed_;
};

}  // namespace cobaltine::turtlebeach::testing
