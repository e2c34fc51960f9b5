#pragma once
// RazerCutUnit: an emulated Razer mouse or keyboard with its originals folder, as the power-cut
// sweep drives it. The unit is brought into the state an operation starts from by a set-up that
// runs uncut; each reopening powers the device up again and makes a new channel, as after a
// restart of the program. Its hand is every button (or key) of the model that holds a DPI or
// profile action.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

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
        first_ = std::exchange(unit_.device, std::make_shared<RazerEmulator>(other_));
        unit_.connect();
    }
    [[nodiscard]] bool putBackFirstUnit() override {
        if (!first_) return false;
        unit_.device = std::move(first_);
        reopen();
        return true;
    }
    // Another unit of the model whose every value holds `memory`, as memory() lays it out (each
    // value after its class, read id and address, in the order this unit keeps them); none where
    // that is not this unit's list of values or a value has another length.
    [[nodiscard]] bool replaceWithTwin(const std::vector<Bytes>& memory) override {
        const std::map<Bytes, Bytes> now = unit_.device->contents();
        if (memory.size() != now.size()) return false;
        std::map<Bytes, Bytes> values;
        auto entry = memory.begin();
        for (const auto& [address, value] : now) {
            if (entry->size() != address.size() + value.size() ||
                !std::equal(address.begin(), address.end(), entry->begin()))
                return false;
            values[address] = Bytes(entry->begin() + static_cast<std::ptrdiff_t>(address.size()),
                                    entry->end());
            ++entry;
        }
        unit_.device = std::make_shared<RazerEmulator>(other_);
        unit_.device->setContents(values);
        unit_.connect();
        return this->memory() == memory;
    }

    // The hand: every button (or key) of the model that holds a DPI or profile action.
    [[nodiscard]] std::vector<std::string> buttons() const override {
        std::vector<std::string> names;
        for (const auto& [name, id] : hand())
            names.push_back(name);
        return names;
    }
    void press(const std::string& button) override {
        for (const auto& [name, id] : hand())
            if (name == button) unit_.device->press(id);
        picked_ =
            Picked{.profile = profileNow(), .stage = stageNow(), .value = usersPart(memory())};
    }
    [[nodiscard]] bool afterReports(std::size_t count, std::function<void()> action) override {
        unit_.device->afterWrites(static_cast<int>(count), std::move(action));
        return true;
    }
    // A profile button's value is the profile in use, a DPI button's the stage in effect.
    [[nodiscard]] std::optional<Bytes> buttonsValue(const std::string& button) const override {
        const auto value = button.starts_with("profile") ? profileNow() : stageNow();
        if (!value) return std::nullopt;
        return Bytes{*value};
    }
    // What the device's buttons set: the active profile, the settings in effect (store 0, which
    // a profile switch reloads, the rate in use among them) and every store's DPI and stages.
    [[nodiscard]] std::vector<Bytes> apartFromUsersBytes(std::vector<Bytes> memory) const override {
        for (Bytes& entry : memory)
            if (isUsers(entry)) entry.resize(2);
        return memory;
    }
    // The device runs the profile and the stage the press picked, where the side still stores
    // that profile, and what its active profile holds (the rate in use among it). A pick that
    // leaves the user's bytes as either side has them cannot be told from the write.
    [[nodiscard]] std::optional<bool> keepsPress(const std::vector<Bytes>& side,
                                                 const std::vector<Bytes>& other) const override {
        if (!picked_ || picked_->value == usersPart(side) || picked_->value == usersPart(other))
            return std::nullopt;
        const bool isStored = std::ranges::any_of(side, [&](const Bytes& entry) {
            // A stored profile has its buttons (or keys).
            return entry.size() > 2 && entry[0] == 0x02 && (entry[1] == 0x8C || entry[1] == 0x8D) &&
                   entry[2] == picked_->profile;
        });
        if (isStored && profileNow() != picked_->profile) return false;
        return stageNow() == picked_->stage && unit_.device->runsActiveProfile();
    }

  private:
    // What a press picked: the profile and the stage in effect, and every byte the buttons set.
    struct Picked {
        std::optional<std::uint8_t> profile;
        std::optional<std::uint8_t> stage;
        std::vector<Bytes> value;
    };
    // Whether a memory entry (address, then value) holds bytes the buttons set.
    [[nodiscard]] static bool isUsers(const Bytes& entry) {
        using Command = std::pair<std::uint8_t, std::uint8_t>;
        const Command command{entry.at(0), entry.at(1)};
        return command == Command{0x05, 0x84} || command == Command{0x04, 0x85} ||
               command == Command{0x04, 0x86} ||
               (entry.size() > 2 && entry[2] == 0 && isPerStore(command));
    }
    // The entries of `memory` that hold bytes the buttons set.
    [[nodiscard]] static std::vector<Bytes> usersPart(const std::vector<Bytes>& memory) {
        std::vector<Bytes> part;
        for (const Bytes& entry : memory)
            if (isUsers(entry)) part.push_back(entry);
        return part;
    }
    // Whether the device keeps values of the command per store (the first address byte, 0 for
    // the settings in effect) or per polling slot (0 the rate in use): all but its one-value
    // settings.
    [[nodiscard]] static bool isPerStore(std::pair<std::uint8_t, std::uint8_t> command) {
        using Command = std::pair<std::uint8_t, std::uint8_t>;
        for (const Command& single :
             {Command{0x07, 0x83}, Command{0x07, 0x81}, Command{0x07, 0x95}, Command{0x00, 0x85},
              Command{0x0B, 0x8B}, Command{0x05, 0x84}})
            if (command == single) return false;
        return true;
    }
    // The model's buttons that hold a DPI or profile action, by name.
    [[nodiscard]] std::vector<std::pair<std::string, std::uint8_t>> hand() const {
        std::vector<std::pair<std::string, std::uint8_t>> found;
        for (const auto& [id, action] : unit_.device->model().buttons) {
            const char* what = nullptr;
            switch (action.kind()) {
                case ButtonAction::Case::dpiUp:
                    what = "DPI up";
                    break;
                case ButtonAction::Case::dpiDown:
                    what = "DPI down";
                    break;
                case ButtonAction::Case::dpiCycle:
                    what = "DPI cycle";
                    break;
                case ButtonAction::Case::profile:
                    what = "profile";
                    break;
                case ButtonAction::Case::profileSelect:
                    what = "profile select";
                    break;
                default:
                    break;
            }
            if (what) found.emplace_back(fmt::format("{} (button 0x{:02x})", what, id), id);
        }
        return found;
    }
    [[nodiscard]] std::optional<std::uint8_t> profileNow() const {
        const auto active = unit_.device->stored(RazerEmulator::Setting::activeProfile, {});
        if (!active || active->empty()) return std::nullopt;
        return active->front();
    }
    [[nodiscard]] std::optional<std::uint8_t> stageNow() const {
        const auto stages = unit_.device->stored(RazerEmulator::Setting::dpiStages, {0});
        if (!stages || stages->size() < 2) return std::nullopt;
        return stages->at(1);
    }

    EmulatedUnit unit_;
    // The unit another one took the place of, until it is put back.
    std::shared_ptr<RazerEmulator> first_;
    RazerEmulator::Model other_;
    Operation operation_;
    std::optional<Picked> picked_;
};

}  // namespace cobaltine::razer::testing
