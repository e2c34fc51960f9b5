/*
 * Simulates the mouse's side of the feature report exchange in memory. A set report is logged,
 * judged by acceptLocked() and, if valid and no knob prevents it, applied to the stored state; a
 * refusal shows only in status_, which a later status read returns. Reads build their answers from
 * the same state. Methods ending in Locked need lock_ held by the caller, because one thread
 * cannot take a std::mutex twice. effective_ is a separate copy of the running settings, so a
 * stored block and the running one can differ.
 */
#include "emulators/turtle_beach/Kone2Emulator.h"

#include <algorithm>
#include <climits>

#include "peripherals/contract/SystemError.h"

namespace cobaltine::turtlebeach {

namespace {

// The reports by id, and the status codes, as the mouse's report table gives them.
constexpr std::uint8_t kone2StatusID = 0x04;
constexpr std::uint8_t kone2ProfileID = 0x05;
constexpr std::uint8_t kone2SettingsID = 0x06;
constexpr std::uint8_t kone2ButtonsID = 0x07;
constexpr std::uint8_t kone2InfoID = 0x09;
constexpr std::uint8_t kone2GlobalID = 0x11;
constexpr std::size_t kone2ShortLength = 4;
constexpr std::size_t kone2InfoLength = 9;
constexpr std::uint8_t kone2Done = 1;
constexpr std::uint8_t kone2Failed = 2;
constexpr std::uint8_t kone2Busy = 3;
constexpr std::uint8_t kone2UnknownStatus = 7;

std::unexpected<AnyError> kone2EmulatorError(const char* name) {
    return std::unexpected(AnyError(SystemError{.domain = "emulator", .name = name}));
}

// The 16-bit little-endian sum of every byte before the last two, written into them.
void kone2Reseal(Bytes& bytes) {
    // Needs at least two bytes. In a 69-byte block, bytes 0 to 66 are summed, the low byte goes to
    // 67 and the high byte to 68. A sum of 0x0234 is stored as 34 02.
    unsigned total = 0;
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
        total += bytes[i];
    bytes[bytes.size() - 2] = static_cast<std::uint8_t>(total & 0xFF);
    bytes[bytes.size() - 1] = static_cast<std::uint8_t>((total >> 8) & 0xFF);
}

// Reseals a copy and compares it with the original, so only a wrong trailer can make them differ.
// Callers check the length first, which keeps the two-byte minimum.
bool kone2TrailerRight(ByteView bytes) {
    Bytes copy(bytes.begin(), bytes.end());
    kone2Reseal(copy);
    return std::ranges::equal(copy, bytes);
}

// Stages of 400, 800, 1600, 3200 and 6400 DPI (value DPI / 50 - 1) on both axes, stage 2 active,
// 1000 Hz, a fixed white light at full brightness, lights off after 10 minutes.
Bytes kone2FactorySettings(int profile) {
    Bytes bytes(Kone2Emulator::settingsLength, 0x00);
    bytes[0] = kone2SettingsID;
    bytes[1] = static_cast<std::uint8_t>(Kone2Emulator::settingsLength);
    bytes[2] = static_cast<std::uint8_t>(profile);
    // Stages count from zero, so 1 is the second stage, 800 DPI.
    bytes[6] = 1;
    const std::array<std::uint8_t, 5> values{7, 15, 31, 63, 127};
    // Each value takes every second byte and the byte after it stays zero: one axis fills offsets
    // 7 to 15, the other 17 to 25. The value 7 means (7 + 1) * 50 = 400 DPI.
    for (std::size_t i = 0; i < values.size(); ++i) {
        bytes[7 + 2 * i] = values[i];
        bytes[17 + 2 * i] = values[i];
    }
    bytes[29] = 3;
    bytes[30] = 0x01;
    bytes[31] = 6;
    bytes[32] = 0xFF;
    bytes[33] = 10;
    for (const std::size_t at : {38, 43, 48})
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 3, 0xFF);
    kone2Reseal(bytes);
    return bytes;
}

// Left click on slot 0, right on 1, middle on 2, the rest disabled; the layer alike.
Bytes kone2FactoryButtons(int profile) {
    Bytes bytes(Kone2Emulator::buttonsLength, 0x00);
    bytes[0] = kone2ButtonsID;
    bytes[1] = static_cast<std::uint8_t>(Kone2Emulator::buttonsLength);
    bytes[2] = static_cast<std::uint8_t>(profile);
    // Each half is twelve 4-byte records: 3 + 48 = 51 starts the second, and 51 + 48 = 99 is where
    // the trailer begins. Button 2 in the first half starts at 3 + 4 = 7, so its bytes go to 9 and
    // 10.
    for (const std::size_t half : {3, 51}) {
        for (std::uint8_t button = 1; button <= 3; ++button) {
            const std::size_t at = half + 4 * (button - 1u);
            bytes[at + 2] = button;
            bytes[at + 3] = 0x01;
        }
    }
    kone2Reseal(bytes);
    return bytes;
}

// Debounce 4 ms, no angle snapping, the lower lift-off.
Bytes kone2FactoryGlobal() {
    Bytes bytes(Kone2Emulator::globalLength, 0x00);
    bytes[0] = kone2GlobalID;
    // The other blocks carry their length in byte 1; here the length, 17, is the same number as
    // the id, 0x11.
    bytes[1] = kone2GlobalID;
    bytes[2] = 4;
    kone2Reseal(bytes);
    return bytes;
}

bool kone2IsProfile(int profile) {
    return profile >= 0 && profile < Kone2Emulator::profileCount;
}

}  // namespace

Kone2Emulator::Kone2Emulator() : global_(kone2FactoryGlobal()) {
    for (int p = 0; p < profileCount; ++p) {
        settings_[static_cast<std::size_t>(p)] = kone2FactorySettings(p);
        buttons_[static_cast<std::size_t>(p)] = kone2FactoryButtons(p);
    }
    // Matches the initial active_ of 0, as if profile 0 had just been activated.
    effective_ = settings_[0];
}

AnyResult<Bytes> Kone2Emulator::feature(std::uint8_t reportID, int length) {
    AnyResult<Bytes> answer = featureTaken(reportID, length);
    // Runs only after featureTaken() has released lock_: an action may call back into the
    // emulator, which would deadlock if the lock were still held.
    due_.run(lock_);
    return answer;
}

AnyStatus Kone2Emulator::setFeature(ByteView report) {
    const AnyStatus taken = setFeatureTaken(report);
    due_.run(lock_);
    return taken;
}

void Kone2Emulator::afterReports(int reports, std::function<void()> action) {
    std::lock_guard guard(lock_);
    due_.after(reports, std::move(action));
}

AnyResult<Bytes> Kone2Emulator::featureTaken(std::uint8_t reportID, int length) {
    std::lock_guard guard(lock_);
    // Reads that fail for lack of power or for silence return before any counter moves, so they
    // appear neither in reads() nor in traffic().
    if (isPoweredOff_) return kone2EmulatorError("no power");
    if (isSilent_) return kone2EmulatorError("timed out");
    ++reads_;
    ++readsByID_[reportID];
    Bytes report;
    switch (reportID) {
        case kone2StatusID: {
            std::uint8_t status = status_;
            // With setBusy(2), the two status reads after a write answer busy and the third gives
            // the result. INT_MAX stands for busy without end and is therefore not counted down.
            if (busyLeft_ > 0) {
                status = kone2Busy;
                if (busyLeft_ != INT_MAX) --busyLeft_;
            }
            report = {kone2StatusID, status, 0x00, 0x00};
            if (isShortStatus_) report.pop_back();
            break;
        }
        case kone2ProfileID:
            report = {kone2ProfileID, 0x04, static_cast<std::uint8_t>(active_), 0x00};
            break;
        case kone2SettingsID:
        case kone2ButtonsID:
            report = blockReadLocked(reportID);
            break;
        case kone2InfoID:
            report.assign(kone2InfoLength, 0x00);
            report[0] = kone2InfoID;
            report[2] = firmware_;
            if (isShortInfo_) report.pop_back();
            break;
        case kone2GlobalID:
            report = global_;
            break;
        default:
            // An unknown id has already been counted in reads(), but it leaves before
            // spendPowerLocked() and so does not count as an answered exchange.
            return kone2EmulatorError("no such report");
    }
    // The mouse answers with its report whatever buffer the host offers.
    (void)length;
    spendPowerLocked(reportID, false);
    return report;
}

// Serves the profile of the last accepted select, or the active profile if none was made since
// construction or the last power cycle. It works on a copy, so the stale and corrupt knobs spoil
// one answer and leave the stored block alone.
Bytes Kone2Emulator::blockReadLocked(std::uint8_t reportID) {
    const int profile = selected_ ? selected_->second : active_;
    const auto index = static_cast<std::size_t>(profile);
    Bytes block = reportID == kone2SettingsID ? settings_[index] : buttons_[index];
    if (isStale_) {
        isStale_ = false;
        // Moves to the neighbouring profile, wrapping 4 to 0. The block is resealed so that only
        // the profile byte gives it away, not the sum.
        block[2] = static_cast<std::uint8_t>((profile + 1) % profileCount);
        kone2Reseal(block);
    }
    if (isCorrupt_) {
        isCorrupt_ = false;
        // XOR with a nonzero value is certain to change the byte. Doing this after the stale step
        // matters, as the reseal there would repair the trailer.
        block.back() ^= 0x5A;
    }
    return block;
}

AnyStatus Kone2Emulator::setFeatureTaken(ByteView report) {
    std::lock_guard guard(lock_);
    if (isPoweredOff_) return kone2EmulatorError("no power");
    // Logged before it is judged, so received() also holds refused reports.
    received_.emplace_back(report.begin(), report.end());
    const bool isWellFormed = acceptLocked(report);
    // A malformed report gives failed whatever the verdict knob says; the knob decides only for
    // well-formed ones.
    status_ = !isWellFormed                  ? kone2Failed
              : verdict_ == Verdict::done    ? kone2Done
              : verdict_ == Verdict::failed  ? kone2Failed
                                             : kone2UnknownStatus;
    // Each set report restarts the busy countdown, selects and refused reports included.
    busyLeft_ = busy_.value_or(INT_MAX);
    spendPowerLocked(report.empty() ? 0 : report[0], true);
    return {};
}

void Kone2Emulator::spendPowerLocked(std::uint8_t reportID, bool isSet) {
    traffic_.emplace_back(reportID, isSet);
    due_.taken();
    // The exchange that uses up the last count is still answered: with 1 left, this one succeeds
    // and the next fails.
    if (powerLeft_ && --*powerLeft_ <= 0) {
        powerLeft_.reset();
        isPoweredOff_ = true;
    }
}

bool Kone2Emulator::acceptLocked(ByteView report) {
    if (report.empty()) return false;
    // Under any other verdict a well-formed report still returns true but changes nothing;
    // setFeatureTaken() then puts the verdict into the status.
    const bool applies = verdict_ == Verdict::done;
    switch (report[0]) {
        case kone2StatusID:
            // The length is tested first, so the byte checks after it cannot read past the end. As
            // an example, 04 02 90 00 selects the buttons block of profile 2.
            if (report.size() != kone2ShortLength || !kone2IsProfile(report[1]) ||
                (report[2] != 0x80 && report[2] != 0x90) || report[3] != 0x00)
                return false;
            if (applies)
                selected_ = std::pair(report[2] == 0x80 ? kone2SettingsID : kone2ButtonsID,
                                      static_cast<int>(report[1]));
            return true;
        case kone2ProfileID:
            if (report.size() != kone2ShortLength || report[1] != 0x04 ||
                !kone2IsProfile(report[2]) || report[3] != 0x05)
                return false;
            if (applies) {
                // An ignored activation leaves active_, effective_ and the activation log
                // untouched, and is used up before any stray one.
                if (ignoredActivations_ > 0) {
                    --ignoredActivations_;
                    return true;
                }
                active_ = report[2];
                if (strayActivations_ > 0) {
                    --strayActivations_;
                    active_ = strayProfile_;
                }
                // The log records the profile actually landed on, which for a stray activation is
                // not the one requested.
                activations_.push_back(active_);
                // Activation copies the stored block, so a later write to the active profile does
                // not run until that profile is activated again.
                effective_ = settings_[static_cast<std::size_t>(active_)];
            }
            return true;
        case kone2SettingsID:
        case kone2ButtonsID:
            return storeBlockLocked(report);
        case kone2GlobalID:
            if (report.size() != globalLength || report[1] != kone2GlobalID ||
                !kone2TrailerRight(report))
                return false;
            if (applies) global_.assign(report.begin(), report.end());
            return true;
        default:
            return false;
    }
}

bool Kone2Emulator::storeBlockLocked(ByteView report) {
    const bool isSettings = report[0] == kone2SettingsID;
    const std::size_t size = isSettings ? settingsLength : buttonsLength;
    // Refusal comes before the verdict and the dropped-write count, so a malformed block does not
    // use up a drop.
    if (report.size() != size || report[1] != size || !kone2IsProfile(report[2]) ||
        !kone2TrailerRight(report))
        return false;
    if (verdict_ != Verdict::done) return true;
    if (droppedWrites_ > 0) {
        --droppedWrites_;
        return true;
    }
    Bytes stored(report.begin(), report.end());
    // With a maximum of 63, a written 127 is stored as 63. Without the reseal the stored block
    // would carry the sum of the bytes as sent.
    if (isSettings && clamp_ && stored[clamp_->first] > clamp_->second) {
        stored[clamp_->first] = clamp_->second;
        kone2Reseal(stored);
    }
    const auto index = static_cast<std::size_t>(report[2]);
    (isSettings ? settings_ : buttons_)[index] = std::move(stored);
    return true;
}

Bytes Kone2Emulator::settings(int profile) const {
    std::lock_guard guard(lock_);
    // at() throws std::out_of_range for a bad profile; a negative one becomes a huge index in the
    // cast and throws too.
    return settings_.at(static_cast<std::size_t>(profile));
}

Bytes Kone2Emulator::buttons(int profile) const {
    std::lock_guard guard(lock_);
    return buttons_.at(static_cast<std::size_t>(profile));
}

Bytes Kone2Emulator::global() const {
    std::lock_guard guard(lock_);
    return global_;
}

int Kone2Emulator::activeProfile() const {
    std::lock_guard guard(lock_);
    return active_;
}

// Neither reseals the block nor touches effective_, even for the active profile.
void Kone2Emulator::setSettings(int profile, Bytes bytes) {
    std::lock_guard guard(lock_);
    settings_.at(static_cast<std::size_t>(profile)) = std::move(bytes);
}

void Kone2Emulator::setButtons(int profile, Bytes bytes) {
    std::lock_guard guard(lock_);
    buttons_.at(static_cast<std::size_t>(profile)) = std::move(bytes);
}

void Kone2Emulator::setGlobal(Bytes bytes) {
    std::lock_guard guard(lock_);
    global_ = std::move(bytes);
}

void Kone2Emulator::setActiveProfile(int profile) {
    std::lock_guard guard(lock_);
    active_ = profile;
    effective_ = settings_.at(static_cast<std::size_t>(profile));
}

void Kone2Emulator::setFirmware(std::uint8_t version) {
    std::lock_guard guard(lock_);
    firmware_ = version;
}

void Kone2Emulator::changeSettingsByte(int profile, std::size_t offset, std::uint8_t value) {
    std::lock_guard guard(lock_);
    Bytes& block = settings_.at(static_cast<std::size_t>(profile));
    block.at(offset) = value;
    kone2Reseal(block);
}

void Kone2Emulator::pressDPIButton() {
    std::lock_guard guard(lock_);
    if (isPoweredOff_) return;
    constexpr std::size_t stageAt = 6;
    Bytes& block = settings_.at(static_cast<std::size_t>(active_));
    // setSettings() may have stored a block of any length, so the size is checked before the stage
    // byte is read.
    if (block.size() != settingsLength || block[stageAt] >= 5) return;
    // Stages run 0 to 4, so stage 4 goes to (4 + 1) % 5 = 0.
    block[stageAt] = static_cast<std::uint8_t>((block[stageAt] + 1) % 5);
    kone2Reseal(block);
    // Only the stage byte is carried over. Copying the whole block would also put into effect
    // settings that were written but not yet activated.
    if (effective_.size() == settingsLength) {
        effective_[stageAt] = block[stageAt];
        kone2Reseal(effective_);
    }
}

// Wraps from profile 4 to 0. The change is not added to activations(), which lists only those made
// by report, and an earlier select still decides which block is read.
void Kone2Emulator::pressProfileButton() {
    std::lock_guard guard(lock_);
    if (isPoweredOff_) return;
    active_ = (active_ + 1) % profileCount;
    effective_ = settings_.at(static_cast<std::size_t>(active_));
}

void Kone2Emulator::setPrimaryRightClick(int profile) {
    std::lock_guard guard(lock_);
    Bytes& block = buttons_.at(static_cast<std::size_t>(profile));
    // Slot 0 of the first half starts at byte 3, so 5 and 6 are the last two bytes of its record.
    block.at(5) = 0x02;
    block.at(6) = 0x01;
    kone2Reseal(block);
}

// Takes effect from the next set report; a countdown already running in busyLeft_ goes on
// unchanged.
void Kone2Emulator::setBusy(std::optional<int> polls) {
    std::lock_guard guard(lock_);
    busy_ = polls;
}

void Kone2Emulator::setVerdict(Verdict verdict) {
    std::lock_guard guard(lock_);
    verdict_ = verdict;
}

void Kone2Emulator::setShortStatus(bool isShort) {
    std::lock_guard guard(lock_);
    isShortStatus_ = isShort;
}

void Kone2Emulator::setShortInfo(bool isShort) {
    std::lock_guard guard(lock_);
    isShortInfo_ = isShort;
}

void Kone2Emulator::setSilent(bool silent) {
    std::lock_guard guard(lock_);
    isSilent_ = silent;
}

void Kone2Emulator::setStale(bool stale) {
    std::lock_guard guard(lock_);
    isStale_ = stale;
}

void Kone2Emulator::setCorrupt(bool corrupt) {
    std::lock_guard guard(lock_);
    isCorrupt_ = corrupt;
}

void Kone2Emulator::setDroppedWrites(int writes) {
    std::lock_guard guard(lock_);
    droppedWrites_ = writes;
}

void Kone2Emulator::setClamp(std::size_t offset, std::uint8_t maximum) {
    std::lock_guard guard(lock_);
    // Offsets stop at 66 because 67 and 68 hold the sum, which resealing overwrites. An offset
    // beyond that leaves the earlier clamp in place.
    if (offset + 2 < settingsLength) clamp_ = std::pair(offset, maximum);
}

// Zero or less cuts the power at once; with 3, three more exchanges are answered and the fourth
// fails.
void Kone2Emulator::cutPowerAfter(int reports) {
    std::lock_guard guard(lock_);
    if (reports <= 0) {
        isPoweredOff_ = true;
        powerLeft_.reset();
    } else {
        powerLeft_ = reports;
    }
}

// Knobs, logs and read counts survive; a pending power cut and pending actions do not.
void Kone2Emulator::powerCycle() {
    std::lock_guard guard(lock_);
    isPoweredOff_ = false;
    powerLeft_.reset();
    due_.clear();
    selected_.reset();
    status_ = kone2Done;
    busyLeft_ = 0;
}

void Kone2Emulator::setIgnoredActivations(int count) {
    std::lock_guard guard(lock_);
    ignoredActivations_ = count;
}

// The profile must be 0 to 4, as it is later used as an unchecked index into settings_.
void Kone2Emulator::setStrayActivations(int profile, int count) {
    std::lock_guard guard(lock_);
    strayProfile_ = profile;
    strayActivations_ = count;
}

std::vector<Bytes> Kone2Emulator::received() const {
    std::lock_guard guard(lock_);
    return received_;
}

std::vector<int> Kone2Emulator::activations() const {
    std::lock_guard guard(lock_);
    return activations_;
}

Bytes Kone2Emulator::effective() const {
    std::lock_guard guard(lock_);
    return effective_;
}

int Kone2Emulator::reads() const {
    std::lock_guard guard(lock_);
    return reads_;
}

int Kone2Emulator::reads(std::uint8_t reportID) const {
    std::lock_guard guard(lock_);
    // Uses find() because operator[] would insert a missing id, which a const method cannot do.
    const auto found = readsByID_.find(reportID);
    return found == readsByID_.end() ? 0 : found->second;
}

// Includes set reports the mouse refused, since those count as answered; an empty one is listed
// under id 0.
std::vector<std::pair<std::uint8_t, bool>> Kone2Emulator::traffic() const {
    std::lock_guard guard(lock_);
    return traffic_;
}

bool Kone2Emulator::isPoweredOff() const {
    std::lock_guard guard(lock_);
    return isPoweredOff_;
}

}  // namespace cobaltine::turtlebeach
