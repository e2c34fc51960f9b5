#pragma once
// Kone2CutUnit: an emulated Kone II and its mouse object as the power-cut sweep drives them. The
// power fails after a number of answered reports (gets and sets alike); the mouse runs what its
// memory holds when the settings in effect are the active profile's stored settings block.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kone2Rig.h"
#include "TurtleBeachCutUnit.h"

namespace cobaltine::turtlebeach::testing {

class Kone2CutUnit final : public TurtleBeachCutUnit<Kone2Rig, Kone2Mouse> {
  public:
    // A unit with this serial (empty: none), brought by `prepare` to where `operation` starts;
    // once the power is back after a cut, the user chooses profile `chosen` on the mouse.
    Kone2CutUnit(const std::string& serial, const Prepare& prepare, Operation operation,
                 std::optional<int> chosen = std::nullopt)
        : TurtleBeachCutUnit(prepare, std::move(operation), Kone2Emulator::productID, serial),
          chosen_(chosen) {}

    // A row of the sweep: the operation with a serial and without one.
    [[nodiscard]] static std::vector<cobaltine::testing::CutCase> rows(
        const std::string& name, const Prepare& prepare, const Operation& operation,
        std::optional<int> chosen = std::nullopt) {
        return withAndWithoutSerial<Kone2CutUnit>(
            name, Kone2Rig::serial, [prepare, operation, chosen](const std::string& serial) {
                return std::make_unique<Kone2CutUnit>(serial, prepare, operation, chosen);
            });
    }

    // The user presses the mouse's profile button until the chosen profile runs.
    void userActsMeanwhile() override {
        if (!chosen_) return;
        rig_.mouse->setActiveProfile(*chosen_);
        hasChosen_ = true;
    }
    [[nodiscard]] std::optional<bool> keepsUsersChoice() const override {
        if (!hasChosen_) return std::nullopt;
        return rig_.mouse->activeProfile() == *chosen_;
    }

    [[nodiscard]] std::size_t reports() const override { return rig_.mouse->traffic().size(); }
    // The reports that change memory or the profile the mouse runs; a select only aims a read.
    [[nodiscard]] std::size_t writes() const override {
        std::size_t count = 0;
        for (const Bytes& report : rig_.mouse->received())
            if (!report.empty() && report[0] != 0x04) ++count;
        return count;
    }
    // The global block, then each profile's settings and buttons block.
    [[nodiscard]] std::vector<Bytes> memory() const override {
        std::vector<Bytes> blocks{rig_.mouse->global()};
        for (int profile = 0; profile < Kone2Emulator::profileCount; ++profile) {
            blocks.push_back(rig_.mouse->settings(profile));
            blocks.push_back(rig_.mouse->buttons(profile));
        }
        return blocks;
    }
    [[nodiscard]] std::optional<bool> runsWhatMemoryHolds() const override {
        return rig_.mouse->effective() == rig_.mouse->settings(rig_.mouse->activeProfile());
    }
    // Another Kone II on the same profile, whose every block holds a byte of its own: a light-off
    // time, a layer button and a debounce time that no operation of the sweep writes.
    void replaceWithOtherUnit() override {
        const int active = rig_.mouse->activeProfile();
        rig_.mouse = std::make_shared<Kone2Emulator>();
        rig_.exchange = std::make_shared<FeatureExchange>(rig_.mouse, Kone2::format());
        for (int profile = 0; profile < Kone2Emulator::profileCount; ++profile) {
            rig_.mouse->changeSettingsByte(profile, 33, 27);
            Bytes buttons = rig_.mouse->buttons(profile);
            buttons[97] = 0x03;  // layer slot 11: the middle click
            buttons[98] = 0x01;
            rig_.mouse->setButtons(profile, Kone2::sealed(buttons));
        }
        Bytes global = rig_.mouse->global();
        global[2] = 9;
        rig_.mouse->setGlobal(Kone2::sealed(global));
        rig_.mouse->setActiveProfile(active);
        rig_.reopen();
    }

  private:
    std::optional<int> chosen_;
    bool hasChosen_ = false;
};

}  // namespace cobaltine::turtlebeach::testing
