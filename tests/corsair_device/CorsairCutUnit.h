#pragma once
// CorsairCutUnit: a Corsair device behind a Bragi emulator, with a device object over an originals
// folder of its own, for the shared power-cut sweep. A report is a state-changing request (a
// property set, a file write, creation or deletion); the power fails as the cut's last one is
// taken, so its answer and every later one are lost. The memory is the device's file store; what
// the device runs is the profile its active position names in its list, whose files must all be
// there and sound. Files the program creates or deletes must be there exactly when a profile of
// the list names them.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/CorsairPropertyStep.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "peripherals/files/OriginalFiles.h"
#include "support/CutSweep.h"
#include "support/FakeClock.h"

namespace cobaltine::corsair {

class CorsairCutUnit final : public testing::CutUnit {
  public:
    using Edit = std::function<Status(CorsairPeripheral&)>;
    using Prepare = std::function<void(CorsairPeripheral&)>;
    // What the user picks with the device's own buttons once its power is back: another profile
    // (a position in the list), or another stage of the profile in use.
    struct Pick {
        enum class Button { profile, stage };
        Button button = Button::profile;
        std::uint32_t value = 0;
    };

    // The serial a unit without one of its own reports: factory filler, no unit's.
    static constexpr const char* fillerSerial = "000000000000";

    // A device `config` describes, brought to where the edit starts by `prepare` (earlier edits,
    // keeping originals in `folder`, which starts as a copy of `kept`), its profile read so every
    // run sends the same requests.
    CorsairCutUnit(BragiEmulator::Config config, const Prepare& prepare, Edit edit,
                   const std::filesystem::path& folder,
                   const std::optional<std::filesystem::path>& kept = std::nullopt,
                   std::optional<Pick> pick = std::nullopt)
        : edit_(std::move(edit)),
          pick_(pick),
          store_(std::make_shared<OriginalFiles>(folder)),
          length_(config.length),
          powerOn_(config) {
        if (kept) {
            std::filesystem::create_directories(folder);
            std::filesystem::copy(*kept, folder, std::filesystem::copy_options::recursive);
        }
        plug(std::move(config));
        original_ = memory();
        if (prepare) prepare(*peripheral_);
        EXPECT_TRUE(peripheral_->profileState());
        powerOn_.files = device_->files();
        powerOn_.peripheral[activeProfileProperty] =
            device_->property(0, activeProfileProperty).value_or(0);
    }

    // `config` for a unit that reports no serial of its own.
    static BragiEmulator::Config withoutSerial(BragiEmulator::Config config) {
        config.files[CorsairFactoryFiles::serialID] = CorsairFactoryFiles::serialFile(fillerSerial);
        return config;
    }

    [[nodiscard]] Status operate() override { return edit_(*peripheral_); }
    [[nodiscard]] std::size_t reports() const override {
        return static_cast<std::size_t>(device_->stateChanges());
    }
    // Host mode, which every file session takes and gives back, changes nothing kept.
    [[nodiscard]] std::size_t writes() const override {
        std::size_t count = 0;
        for (const auto& request : device_->requests()) {
            const bool setsMode = request.order == 0x01 && request.payload.size() > 1 &&
                                  request.payload[0] == modeProperty && request.payload[1] == 0;
            const bool changes = request.order == 0x01 || request.order == 0x06 ||
                                 request.order == 0x07 || request.order == 0x0B ||
                                 request.order == 0x0C;
            if (changes && !setsMode) ++count;
        }
        return count;
    }
    void cutPowerAfter(std::size_t count) override {
        device_->setFaults(BragiEmulator::Faults{.powerCutTaking = device_->stateChanges() +
                                                                   static_cast<int>(count)});
    }
    // A press while the device object works learns what the journal names beforehand: the
    // device object is not asked in the middle of its own work.
    [[nodiscard]] bool afterReports(std::size_t count, std::function<void()> action) override {
        if (count > 0) journalMeanwhile_ = peripheral_->journalState();
        device_->afterStateChanges(static_cast<int>(count), std::move(action));
        return true;
    }
    void reopen() override {
        device_->powerCycle();
        journalMeanwhile_.reset();
        open();
    }
    [[nodiscard]] Result<Journal::State> journalState() override {
        return peripheral_->journalState();
    }
    [[nodiscard]] Result<Recovery> recover() override { return peripheral_->recoverJournal(); }
    [[nodiscard]] Status setAside() override { return peripheral_->setJournalAside(); }
    // The user presses the device's profile or stage button until the pick runs. The profile
    // button goes round the profiles the list names, and the stage button the stages the memory
    // of the profile in use enables: where they do not reach the pick (a profile whose creation
    // was cut before the list named it, a stage the profile keeps disabled) the user picks
    // nothing.
    void userActsMeanwhile() override {
        if (!pick_) return;
        const auto position = device_->property(1, activeProfileProperty).value_or(0);
        if (pick_->button == Pick::Button::profile) {
            if (!pressUntil(activeProfileProperty, [this] { device_->pressProfileButton(); }))
                return;
        } else {
            ASSERT_LT(position, std::size(profileStageProperties));
            if (!pressUntil(profileStageProperties[position],
                            [this] { device_->pressStageButton(); }))
                return;
            stagePickedAt_ = position;
        }
        chosen_ = running();
        ASSERT_TRUE(chosen_ && !chosen_->empty()) << "the pick names no profile";
    }
    // The hand: the device's profile button, and its stage button where the device keeps a
    // stage for each profile; none for a row whose user already picks on the device.
    [[nodiscard]] std::vector<std::string> buttons() const override {
        if (pick_) return {};
        std::vector<std::string> found{std::string(profileButton)};
        if (device_->property(1, profileStageProperties[0])) found.emplace_back(stageButton);
        return found;
    }
    // One press. What it picks is remembered, unless it picks nothing new or a value the pending
    // journal gives the property on either side, which cannot be told from the write.
    void press(const std::string& button) override {
        pressed_.reset();
        const bool isProfile = button == profileButton;
        const auto position = device_->property(1, activeProfileProperty).value_or(0);
        if (!isProfile && position >= std::size(profileStageProperties)) return;
        const std::uint16_t property =
            isProfile ? activeProfileProperty : profileStageProperties[position];
        const auto was = device_->property(1, property);
        if (isProfile) {
            device_->pressProfileButton();
        } else {
            device_->pressStageButton();
        }
        const auto now = device_->property(1, property);
        const auto profile = device_->runningProfile();
        if (!now || now == was || !profile) return;
        const auto state = journalMeanwhile_ ? *journalMeanwhile_ : peripheral_->journalState();
        if (const auto* pending = state ? std::get_if<Journal::Pending>(&*state) : nullptr)
            for (const Journal::Entry& entry : pending->entries) {
                const bool names =
                    isProfile
                        ? entry.region ==
                              CorsairPropertyStep::region(Bragi::Property::activeProfile)
                        : CorsairPropertyStep::stagePosition(entry.region) == position;
                const Bytes value{static_cast<std::uint8_t>(*now)};
                if (names && (value == entry.previous || value == entry.wanted)) return;
            }
        pressed_ = Pressed{.isProfile = isProfile, .profile = *profile, .value = *now};
    }
    // The profile button's value is the position in use, the stage button's the stage of the
    // profile at that position.
    [[nodiscard]] std::optional<Bytes> buttonsValue(const std::string& button) const override {
        std::optional<std::uint32_t> value;
        if (button == profileButton) value = device_->property(1, activeProfileProperty);
        const auto position = device_->property(1, activeProfileProperty).value_or(0);
        if (button == stageButton && position < std::size(profileStageProperties))
            value = device_->property(1, profileStageProperties[position]);
        if (!value) return std::nullopt;
        return Bytes{static_cast<std::uint8_t>(*value), static_cast<std::uint8_t>(*value >> 8)};
    }
    // The device runs the profile the press picked where the list still names it, else a listed
    // one (what the recovered side runs); the stage the press picked where the profile it was
    // picked on still runs and its memory enables that stage, else a stage its memory enables.
    [[nodiscard]] std::optional<bool> keepsPress(const std::vector<Bytes>&,
                                                 const std::vector<Bytes>&) const override {
        if (!pressed_) return std::nullopt;
        const auto running = device_->runningProfile();
        const auto profiles = listed();
        const bool isListed =
            std::find(profiles.begin(), profiles.end(), pressed_->profile) != profiles.end();
        if (pressed_->isProfile) return isListed ? running == pressed_->profile : running.has_value();
        if (running != pressed_->profile) return std::nullopt;
        const auto position = device_->property(1, activeProfileProperty).value_or(0);
        if (position >= std::size(profileStageProperties)) return false;
        const auto stage = device_->property(1, profileStageProperties[position]);
        if (!stage) return false;
        if (enables(position, pressed_->value)) return *stage == pressed_->value;
        return enables(position, *stage);
    }
    // The device runs the profile file the user picked, and the stage picked there. Where the
    // memory as recovered no longer lists the profile picked, or no longer enables the stage
    // picked, nothing of the pick is left to keep: the device runs what the recovered side runs,
    // as without a pick.
    [[nodiscard]] std::optional<bool> keepsUsersChoice() const override {
        if (!chosen_) return std::nullopt;
        const std::uint16_t picked = static_cast<std::uint16_t>((*chosen_)[0] | (*chosen_)[1] << 8);
        const auto profiles = listed();
        if (std::find(profiles.begin(), profiles.end(), picked) == profiles.end())
            return std::nullopt;
        if (stagePickedAt_ && !enables(*stagePickedAt_, pick_->value)) return std::nullopt;
        return running() == chosen_;
    }
    // Every file with its id in front, in id order.
    [[nodiscard]] std::vector<Bytes> memory() const override {
        std::vector<Bytes> files;
        for (const auto& [id, bytes] : device_->files()) {
            Bytes file{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
            file.insert(file.end(), bytes.begin(), bytes.end());
            files.push_back(std::move(file));
        }
        return files;
    }
    // The profile the device runs is listed, and every file it reaches is there and sound.
    [[nodiscard]] std::optional<bool> runsWhatMemoryHolds() const override {
        const auto running = device_->runningProfile();
        if (!running) return false;
        const auto files = device_->files();
        const auto list = files.find(BragiProfile::listFile);
        if (list == files.end()) return false;
        const auto position = positionIn(list->second, *running);
        const auto kinds = CorsairPeripheral::structure(
            [&](std::uint16_t id, int at) -> Result<std::vector<Bytes>> {
                const auto found = files.find(id);
                const bool isRunning = id == BragiProfile::listFile || at == position;
                if (!isRunning || found == files.end() || found->second.empty())
                    return std::vector<Bytes>{};
                return std::vector<Bytes>{found->second};
            });
        if (!kinds) return false;
        for (const auto& [id, kind] : *kinds) {
            if (kind == BragiProfile::Kind::list) continue;
            if (kind == BragiProfile::Kind::profile && id != *running) continue;
            const auto found = files.find(id);
            if (found == files.end() || !BragiProfile::isSound(found->second, kind)) return false;
        }
        return true;
    }
    // Every file a profile names is there with content; a file the edit brought is named.
    [[nodiscard]] std::optional<bool> filesAsMemoryNames() const override {
        const auto files = device_->files();
        const auto uses = BragiProfile::uses([&files](std::uint16_t id) -> Result<Bytes> {
            const auto found = files.find(id);
            return found == files.end() ? Bytes{} : found->second;
        });
        if (!uses) return false;
        std::set<std::uint16_t> named;
        for (const auto& profile : uses->profiles)
            for (const auto& [id, count] : profile)
                if (id != 0) named.insert(id);
        for (const std::uint16_t id : named) {
            const auto found = files.find(id);
            if (found == files.end() || found->second.empty()) return false;
        }
        for (const auto& [id, bytes] : files)
            if (!powerOn_.files.contains(id) && !named.contains(id)) return false;
        return true;
    }
    // The profile file the device runs, then the stage it runs that profile's stages from (the
    // property of its position; 0xFF where the device keeps none); empty where its active
    // position names no profile.
    [[nodiscard]] std::optional<Bytes> running() const override {
        const auto profile = device_->runningProfile();
        if (!profile) return Bytes{};
        const auto position = device_->property(1, activeProfileProperty).value_or(0);
        std::optional<std::uint32_t> stage;
        if (position < std::size(profileStageProperties))
            stage = device_->property(1, profileStageProperties[position]);
        return Bytes{static_cast<std::uint8_t>(*profile), static_cast<std::uint8_t>(*profile >> 8),
                     static_cast<std::uint8_t>(stage.value_or(0xFF))};
    }
    [[nodiscard]] Status restore() override { return peripheral_->restoreOriginal(); }
    [[nodiscard]] Result<bool> canRestore() override { return peripheral_->canRestore(); }
    // The memory as the unit came, before the edits that brought it to where the edit starts.
    [[nodiscard]] std::vector<Bytes> originalMemory() const override { return original_; }
    // The same model as the unit was where the edit starts, with its own content in every file:
    // other list and lights heads, profile file bytes the device does not read, stage values,
    // colours, key bytes, action codes and key travel.
    void replaceWithOtherUnit() override {
        BragiEmulator::Config config = powerOn_;
        config.files = ownContent(powerOn_.files);
        std::shared_ptr<BragiEmulator> first = device_;
        plug(std::move(config));
        first_ = std::move(first);
    }
    [[nodiscard]] bool putBackFirstUnit() override {
        if (!first_) return false;
        device_ = std::move(first_);
        reopen();
        return true;
    }

    // The same model with the files `memory` holds, as memory() lays them out in the order this
    // unit keeps them; none where they are other files.
    [[nodiscard]] bool replaceWithTwin(const std::vector<Bytes>& memory) override {
        const auto now = device_->files();
        if (memory.size() != now.size()) return false;
        BragiEmulator::Config config = powerOn_;
        config.files.clear();
        auto file = memory.begin();
        for (const auto& [id, bytes] : now) {
            if (file->size() < 2 || (*file)[0] != static_cast<std::uint8_t>(id) ||
                (*file)[1] != static_cast<std::uint8_t>(id >> 8))
                return false;
            config.files[id] = Bytes(file->begin() + 2, file->end());
            ++file;
        }
        // The profile in use and the stage each profile starts on, as this unit keeps them.
        for (const std::uint16_t id : profileStageProperties)
            if (const auto value = device_->property(0, id)) config.peripheral[id] = *value;
        if (const auto value = device_->property(0, activeProfileProperty))
            config.peripheral[activeProfileProperty] = *value;
        plug(std::move(config));
        return true;
    }
    // A file emptied, as the device shows it while a write of it is under way.
    [[nodiscard]] std::optional<Bytes> emptied(const Bytes& file) const override {
        if (file.size() < 2) return std::nullopt;
        return Bytes(file.begin(), file.begin() + 2);
    }

  private:
    static constexpr std::string_view profileButton = "the profile button";
    static constexpr std::string_view stageButton = "the stage button";
    static constexpr std::uint8_t modeProperty = 0x03;
    static constexpr std::uint16_t activeProfileProperty = 0x006E;
    // The stage each profile position starts on, first to fifth.
    static constexpr std::uint16_t profileStageProperties[] = {0x4F, 0x50, 0x51, 0xA4, 0xA5};

    // Whether the memory of the profile at `position` enables `stage`; where that profile's
    // memory keeps no stages (its properties file emptied by a write under way), what the
    // device then goes round is unknown, and nothing is held back.
    [[nodiscard]] bool enables(std::size_t position, std::uint32_t stage) const {
        const auto files = device_->files();
        const auto stages =
            BragiProfile::stagesAt(position, [&files](std::uint16_t id) -> Result<Bytes> {
                const auto found = files.find(id);
                return found == files.end() ? Bytes{} : found->second;
            });
        if (!stages || !*stages) return true;
        return stage < 32 && ((*stages)->mask.bits >> stage & 1U) != 0;
    }

    // Presses the button until the property holds the pick, at most once round; false where it
    // never gets there, and the user goes on round to where they started.
    bool pressUntil(std::uint16_t property, const std::function<void()>& press) {
        const auto start = device_->property(1, property);
        for (int presses = 0; presses < 8; ++presses) {
            if (device_->property(1, property) == pick_->value) return true;
            press();
        }
        if (start) device_->setProperty(1, property, *start);
        return false;
    }

    // The profile files the device's list names, in order.
    [[nodiscard]] std::vector<std::uint16_t> listed() const {
        const auto files = device_->files();
        const auto list = files.find(BragiProfile::listFile);
        if (list == files.end()) return {};
        return BragiProfile::profileFiles(list->second);
    }

    static int positionIn(ByteView list, std::uint16_t profile) {
        const auto listed = BragiProfile::profileFiles(list);
        for (std::size_t at = 0; at < listed.size(); ++at)
            if (listed[at] == profile) return static_cast<int>(at);
        return -1;
    }

    static std::map<std::uint16_t, Bytes> ownContent(std::map<std::uint16_t, Bytes> files) {
        const auto kinds = CorsairPeripheral::structure(
            [&files](std::uint16_t id, int) -> Result<std::vector<Bytes>> {
                const auto found = files.find(id);
                if (found == files.end() || found->second.empty()) return std::vector<Bytes>{};
                return std::vector<Bytes>{found->second};
            });
        EXPECT_TRUE(kinds);
        if (!kinds) return files;
        using Kind = BragiProfile::Kind;
        for (const auto& [id, kind] : *kinds) {
            Bytes& file = files[id];
            if (file.empty()) continue;
            switch (kind) {
                case Kind::list:
                case Kind::profile:
                case Kind::lights:
                    file[0] ^= 0x5A;  // not read by the device
                    break;
                case Kind::properties:
                    if (file.size() > 6) file[6] ^= 0x01;  // the first value
                    break;
                case Kind::effect:
                    if (file.size() > 8) file[8] ^= 0x5A;  // the first colour's blue
                    break;
                case Kind::keys:
                case Kind::action:
                case Kind::actuation:
                case Kind::trigger:
                    file.back() ^= 0x02;  // the last key's bits, code or travel
                    break;
                case Kind::assignments:
                    break;  // its records name the files above
            }
        }
        return files;
    }

    void plug(BragiEmulator::Config config) {
        device_ = std::make_shared<BragiEmulator>(std::move(config));
        device_->setElapse([clock = clock_](Seconds span) { clock->advance(span); });
        open();
    }

    void open() {
        peripheral_ = std::make_unique<CorsairPeripheral>(
            device_, length_, "M", false, true, store_, "AB12",
            [clock = clock_](Seconds span) { clock->advance(span); }, clock_);
    }

    Edit edit_;
    std::optional<Pick> pick_;
    // What the device ran once the user picked, and the position whose stage the user picked.
    std::optional<Bytes> chosen_;
    std::optional<std::size_t> stagePickedAt_;
    // What the last press picked: the profile or the stage, on the profile file it ran.
    struct Pressed {
        bool isProfile = false;
        std::uint16_t profile = 0;
        std::uint32_t value = 0;
    };
    std::optional<Pressed> pressed_;
    // The journal as it stood before the device object began work a press lands in.
    std::optional<Result<Journal::State>> journalMeanwhile_;
    std::shared_ptr<OriginalFiles> store_;
    int length_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    // The device where the edit starts.
    BragiEmulator::Config powerOn_;
    std::vector<Bytes> original_;
    std::shared_ptr<BragiEmulator> device_;
    // The unit another one took the place of, until it is put back.
    std::shared_ptr<BragiEmulator> first_;
    std::unique_ptr<CorsairPeripheral> peripheral_;
};

}  // namespace cobaltine::corsair
