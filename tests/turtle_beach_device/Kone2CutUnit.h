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

    // The hand: the DPI button moves the running profile's stage, the profile button runs the
    // next profile.
    [[nodiscard]] std::vector<std::string> buttons() const override {
        return {dpiButton, profileButton};
    }
    void press(const std::string& button) override {
        if (button == dpiButton) rig_.mouse->pressDPIButton();
        if (button == profileButton) {
            rig_.mouse->pressProfileButton();
            hasChosen_ = false;  // the profile the user runs is now the one pressed to
        }
        const int active = rig_.mouse->activeProfile();
        pressed_ = Pressed{button, active, rig_.mouse->settings(active).at(stageByte),
                           rig_.mouse->traffic().size()};
    }
    // The running profile's stage, or the profile running.
    [[nodiscard]] std::optional<Bytes> buttonsValue(const std::string& button) const override {
        const int active = rig_.mouse->activeProfile();
        if (button == dpiButton) return Bytes{rig_.mouse->settings(active).at(stageByte)};
        if (button == profileButton) return Bytes{static_cast<std::uint8_t>(active)};
        return std::nullopt;
    }
    // Each settings block with stage 0, its sum made right.
    [[nodiscard]] std::vector<Bytes> apartFromUsersBytes(std::vector<Bytes> memory) const override {
        for (int profile = 0; profile < Kone2Emulator::profileCount; ++profile) {
            Bytes& block = memory.at(settingsAt(profile));
            block.at(stageByte) = 0;
            block = Kone2::sealed(block);
        }
        return memory;
    }
    // The mouse runs the profile picked, or the stage picked in the profile that ran, as its
    // memory holds it: each of the five stages is always there to run. A pick a program's write
    // or activation went over before any read of it cannot be told.
    [[nodiscard]] std::optional<bool> keepsPress(const std::vector<Bytes>& side,
                                                 const std::vector<Bytes>& other) const override {
        if (!pressed_) return std::nullopt;
        const bool runs = *runsWhatMemoryHolds();
        if (pressed_->button == profileButton) {
            if (isActivatedOverUnread()) return std::nullopt;
            return runs && rig_.mouse->activeProfile() == pressed_->profile;
        }
        const std::size_t at = settingsAt(pressed_->profile);
        if (side.at(at).at(stageByte) == pressed_->stage ||
            other.at(at).at(stageByte) == pressed_->stage || isWrittenOverUnread())
            return std::nullopt;
        return runs && rig_.mouse->settings(pressed_->profile).at(stageByte) == pressed_->stage;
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
        keepFirstUnit([this, mouse = rig_.mouse, exchange = rig_.exchange] {
            rig_.mouse = mouse;
            rig_.exchange = exchange;
        });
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

    // Another Kone II on the same profile whose blocks hold `memory`; none where a block is not
    // one the mouse keeps (of another length, its sum wrong).
    [[nodiscard]] bool replaceWithTwin(const std::vector<Bytes>& memory) override {
        if (memory.size() != this->memory().size() || !Kone2::Global::isSound(memory.at(0)))
            return false;
        for (int profile = 0; profile < Kone2Emulator::profileCount; ++profile)
            if (!Kone2::isSound(memory.at(settingsAt(profile)), Kone2::Block::settings, profile) ||
                !Kone2::isSound(memory.at(settingsAt(profile) + 1), Kone2::Block::buttons, profile))
                return false;
        const int active = rig_.mouse->activeProfile();
        rig_.mouse = std::make_shared<Kone2Emulator>();
        rig_.exchange = std::make_shared<FeatureExchange>(rig_.mouse, Kone2::format());
        rig_.mouse->setGlobal(memory.at(0));
        for (int profile = 0; profile < Kone2Emulator::profileCount; ++profile) {
            rig_.mouse->setSettings(profile, memory.at(settingsAt(profile)));
            rig_.mouse->setButtons(profile, memory.at(settingsAt(profile) + 1));
        }
        rig_.mouse->setActiveProfile(active);
        rig_.reopen();
        return true;
    }

  private:
    static constexpr const char* dpiButton = "the DPI button";
    static constexpr const char* profileButton = "the profile button";
    static constexpr std::size_t stageByte = Kone2::Settings::stageByte;
    // What a press picked: the button, the profile then running and its stage, and how many
    // exchanges the mouse had answered.
    struct Pressed {
        std::string button;
        int profile = 0;
        std::uint8_t stage = 0;
        std::size_t at = 0;
    };

    // Whether the settings block the press moved was next written, after the press, before any
    // read of it: a stage picked between a program's last read of the block and its write (its
    // select and its set among them) is written over, and no read can tell it.
    [[nodiscard]] bool isWrittenOverUnread() const {
        constexpr std::uint8_t select = 0x04;
        constexpr std::uint8_t settings = 0x06;
        const auto traffic = rig_.mouse->traffic();
        const auto sets = rig_.mouse->received();
        std::size_t set = 0;
        std::optional<int> selected;
        for (std::size_t n = 0; n < traffic.size(); ++n) {
            const auto [id, isSet] = traffic[n];
            const Bytes* report = isSet && set < sets.size() ? &sets[set++] : nullptr;
            if (report && id == select && report->size() > 2)
                selected = (*report)[2] == 0x80 ? std::optional<int>((*report)[1]) : std::nullopt;
            if (n < pressed_->at || id != settings || selected != pressed_->profile) continue;
            return isSet;
        }
        return false;
    }

    // Whether the profile pick fell right between a program's read of the profile running and
    // its activation of that profile: the activation runs the profile read over the one picked,
    // and no read can tell it.
    [[nodiscard]] bool isActivatedOverUnread() const {
        using Exchange = std::pair<std::uint8_t, bool>;
        constexpr std::uint8_t profile = 0x05;
        const auto traffic = rig_.mouse->traffic();
        const std::size_t at = pressed_->at;
        return at > 0 && at < traffic.size() && traffic[at - 1] == Exchange{profile, false} &&
               traffic[at] == Exchange{profile, true};
    }

    // Where memory() holds a profile's settings block.
    static std::size_t settingsAt(int profile) { return 1 + 2 * static_cast<std::size_t>(profile); }

    std::optional<int> chosen_;
    bool hasChosen_ = false;
    std::optional<Pressed> pressed_;
};

}  // namespace cobaltine::turtlebeach::testing
