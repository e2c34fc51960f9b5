/*
 * Plays a mouse or its receiver in memory, so that host code can talk to it without hardware. A
 * report enters through write or output and is decoded by answerLocked, which applies the set
 * faults, checks the session and runs the order on the property and file maps in config_. The
 * answers leave through emit, either to a sink or into an inbox that receive empties. All of these
 * share state guarded by lock_; methods ending in Locked expect the caller to hold it, while sinks
 * and hooks are called after it is released. File orders work on one open file at a time and need
 * the peripheral in host mode, so a host sets the mode, opens, transfers and then closes.
 */
#include "emulators/corsair/BragiEmulator.h"

#include <algorithm>

namespace cobaltine::corsair {

namespace {

constexpr std::uint8_t modeID = 0x03;
constexpr std::uint8_t pollingRateID = 0x01;
constexpr std::uint16_t brightnessID = 0x02;
constexpr std::uint16_t liftOffID = 0x06;
// The first of five consecutive ids, one for each stage: stage 2 is 0x18 + 2 = 0x1A. The same ids
// serve as live properties and as entries of a properties file.
constexpr std::uint16_t firstStageID = 0x18;
constexpr std::uint16_t activeStageID = 0x1E;
// The mask of the stages a stored profile enables, in its properties file.
constexpr std::uint16_t stageMaskID = 0x1F;
// On the peripheral a read of this id is worked out from the active stage, see getLocked; the
// stored value is the last resort.
constexpr std::uint16_t dpiID = 0x20;
constexpr std::uint16_t activeProfileID = 0x6E;
// Optional cap on the polling rate, looked up on the same target the rate is written to.
constexpr std::uint16_t maximumPollingRateID = 0x96;
// The active stage of each profile, first to fifth.
constexpr std::uint16_t profileStageIDs[] = {0x4F, 0x50, 0x51, 0xA4, 0xA5};
constexpr std::uint32_t largestBrightness = 1000;
constexpr std::uint32_t stages = 5;
// Files and layouts the device reads itself: the profile list, a profile file's properties id.
constexpr std::uint16_t profileListID = 0x000F;
// Where a profile file keeps the 16-bit id of its properties file.
constexpr std::size_t profilePropertiesOffset = 8;
// The largest total a file write may announce.
constexpr std::size_t largestStored = 4096;
// Stands in the marker byte of a sessions-framing answer when a session is refused; the classic
// frame has no such byte.
constexpr std::uint8_t refusalMarker = 0x0F;
constexpr std::uint8_t garbled = 0xA5;

// Bytes past the end count as zero, so a short payload gives a smaller number instead of a read
// out of bounds: {0x34, 0x12} at 0 with width 2 gives 0x1234, at 1 it gives 0x0012. The width must
// not exceed 4.
std::uint32_t littleEndian(ByteView bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        if (at + i < bytes.size()) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

// The inverse of a four-byte littleEndian: 1000 becomes E8 03 00 00.
Bytes fourBytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// The orders that count towards stateChanges_ and the power-cut thresholds: setting a property,
// both steps of a file write, creating and deleting a file. Opening, reading and closing do not
// count.
bool changesState(std::uint8_t order) {
    return order == 0x01 || order == 0x06 || order == 0x07 || order == 0x0B || order == 0x0C;
}

// Must list the same orders as the cases of fileLocked; one left out here would be answered as
// unknown before it got there.
bool isFileOrder(std::uint8_t order) {
    return order == 0x05 || order == 0x06 || order == 0x07 || order == 0x08 || order == 0x09 ||
           order == 0x0B || order == 0x0C || order == 0x0D;
}

bool isProfileStage(std::uint16_t id) {
    return std::find(std::begin(profileStageIDs), std::end(profileStageIDs), id) !=
           std::end(profileStageIDs);
}

// The entries of a list file (two bytes, a 16-bit count, entries of `size` bytes); entries the
// file does not hold whole are left out.
std::vector<ByteView> listEntries(const Bytes& file, std::size_t size) {
    // The views point into `file`, so they hold only while its bytes stay unchanged. A 9-byte file
    // that claims 3 entries of 2 bytes yields two, at 4 and 6; the third would end at 10.
    std::vector<ByteView> entries;
    if (file.size() < 4) return entries;
    const std::size_t count = littleEndian(file, 2, 2);
    for (std::size_t at = 4; entries.size() < count && at + size <= file.size(); at += size)
        entries.push_back(ByteView(file).subspan(at, size));
    return entries;
}

}  // namespace

// The live state is a copy and the power-on state takes the original. The copy has to be made
// first, as a moved-from config may have lost its maps.
BragiEmulator::BragiEmulator(Config config) : config_(config), powerOn_(std::move(config)) {}

// Needs no lock: it reads powerOn_, which nothing changes after construction.
HidNodeProperties BragiEmulator::properties(std::int64_t location) const {
    const auto count = static_cast<std::uint16_t>(powerOn_.length);
    // The report count goes into the descriptor low byte first: a length of 64 gives 0x40 0x00,
    // one of 1024 gives 0x00 0x04.
    const std::uint8_t low = static_cast<std::uint8_t>(count & 0xFF);
    const std::uint8_t high = static_cast<std::uint8_t>(count >> 8);
    HidNodeProperties properties;
    properties.vendorID = 0x1B1C;
    properties.productID = powerOn_.productID;
    properties.transport = "USB";
    properties.location = location;
    properties.product = powerOn_.isWired ? "Bragi mouse" : "Bragi receiver";
    properties.manufacturer = "Corsair";
    properties.versionNumber = 0x0100;
    // Usage page 0xFF42, usage 1: one input and one output report of the length, no report id.
    properties.reportDescriptor = {0x06, 0x42, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00,
                                   0x26, 0xFF, 0x00, 0x75, 0x08, 0x96, low,  high, 0x09,
                                   0x01, 0x81, 0x00, 0x09, 0x01, 0x91, 0x00, 0xC0};
    return properties;
}

// Replaces the whole set, and with it the countdowns of refusals and corrupt answers, which are
// spent in faults_ itself.
void BragiEmulator::setFaults(Faults faults) {
    std::lock_guard guard(lock_);
    faults_ = std::move(faults);
}

// Sessions already handed out for address 1 stay valid, and powerCycle does not undo this setting.
void BragiEmulator::setPeripheral(Peripheral peripheral) {
    std::lock_guard guard(lock_);
    config_.behind = peripheral;
}

// The count is fed by the state changes answerLocked takes. A due action runs after the answers
// are sent and the lock is released, so it may call the emulator itself.
void BragiEmulator::afterStateChanges(int changes, std::function<void()> action) {
    std::lock_guard guard(lock_);
    due_.after(changes, std::move(action));
}

// Files, properties not listed as volatile, the request log, the unread inbox and the change count
// survive, as they are not touched here. Sessions, the open file and pending actions are lost.
void BragiEmulator::powerCycle() {
    std::lock_guard guard(lock_);
    isOff_ = false;
    due_.clear();
    // stateChanges_ is not reset, so a threshold already reached would switch the unit off again
    // at the next report or state change.
    faults_.powerCutAfter.reset();
    faults_.powerCutTaking.reset();
    handedOut_.clear();
    open_.reset();
    config_.receiver[modeID] = 1;
    config_.peripheral[modeID] = 1;
    // A volatile id that had no value at power-on is left as it stands.
    for (const std::uint16_t id : powerOn_.volatiles) {
        if (const auto found = powerOn_.peripheral.find(id); found != powerOn_.peripheral.end())
            config_.peripheral[id] = found->second;
    }
}

// Holds the requests that were well framed and addressed to this unit while it had power,
// including those then refused or met with silence.
std::vector<BragiEmulator::Request> BragiEmulator::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

void BragiEmulator::clearRequests() {
    std::lock_guard guard(lock_);
    requests_.clear();
}

// Counts over the life of the object: neither clearRequests nor powerCycle sets it back, so
// power-cut thresholds have to be chosen relative to it.
int BragiEmulator::stateChanges() const {
    std::lock_guard guard(lock_);
    return stateChanges_;
}

// A snapshot. A file being written shows as empty until its last byte has arrived, unless file
// writes are being dropped.
std::map<std::uint16_t, Bytes> BragiEmulator::files() const {
    std::lock_guard guard(lock_);
    return config_.files;
}

// The active profile property is an index into the profile list, and the result is the file id
// found there. An index past the list gives nothing.
std::optional<std::uint16_t> BragiEmulator::runningProfile() const {
    std::lock_guard guard(lock_);
    const auto active = config_.peripheral.find(activeProfileID);
    const auto profiles = profilesLocked();
    if (active == config_.peripheral.end() || active->second >= profiles.size())
        return std::nullopt;
    return profiles[active->second];
}

// Steps through the list and wraps: with three profiles, 2 is followed by 0. A missing or
// out-of-range index also goes to 0. As the user's act on the device it needs no host mode and is
// not counted as a state change.
void BragiEmulator::pressProfileButton() {
    std::lock_guard guard(lock_);
    const auto profiles = profilesLocked();
    if (profiles.empty()) return;
    const auto active = config_.peripheral.find(activeProfileID);
    const std::uint32_t next =
        active == config_.peripheral.end() || active->second + 1 >= profiles.size()
            ? 0
            : active->second + 1;
    config_.peripheral[activeProfileID] = next;
}

// Moves the active profile to its next enabled stage. The index must also be below five, because
// profileStageIDs has one id for each of the first five profiles.
void BragiEmulator::pressStageButton() {
    std::lock_guard guard(lock_);
    const auto active = config_.peripheral.find(activeProfileID);
    const auto profiles = profilesLocked();
    if (active == config_.peripheral.end() || active->second >= profiles.size() ||
        active->second >= stages)
        return;
    // The mask of enabled stages in the profile's properties file; 0 stands for all five. A
    // profile whose file holds none (emptied while a write of it is under way) offers no stage
    // to go to.
    std::optional<std::uint32_t> mask;
    // Two steps lead to the mask: the profile file names its properties file, and that holds
    // six-byte entries of a 16-bit id and a 32-bit value. If the mask is listed twice, the later
    // entry wins.
    const auto file = config_.files.find(profiles[active->second]);
    if (file != config_.files.end() && file->second.size() >= profilePropertiesOffset + 2) {
        const auto properties = config_.files.find(
            static_cast<std::uint16_t>(littleEndian(file->second, profilePropertiesOffset, 2)));
        if (properties != config_.files.end())
            for (const ByteView entry : listEntries(properties->second, 6))
                if (littleEndian(entry, 0, 2) == stageMaskID) mask = littleEndian(entry, 2, 4);
    }
    if (!mask) return;
    // Only the low five bits are looked at, so a mask such as 0x20 also enables all five.
    if ((*mask & ((1U << stages) - 1)) == 0) mask = (1U << stages) - 1;
    const auto kept = config_.peripheral.find(profileStageIDs[active->second]);
    if (kept == config_.peripheral.end()) return;
    // A reference into the map, so assigning it below stores the new stage.
    std::uint32_t& stage = kept->second;
    // With mask 0b10011 and stage 1, stages 2 and 3 are passed over and 4 is taken; the next press
    // goes to 0. The fifth step comes back to the starting stage, so a lone enabled stage keeps
    // its place.
    for (std::uint32_t step = 1; step <= stages; ++step) {
        const std::uint32_t next = (stage + step) % stages;
        if ((*mask >> next & 1U) != 0) {
            stage = next;
            return;
        }
    }
}

// Gives the stored value, without the rules getLocked applies: hidden ids are visible, and the DPI
// is not worked out from the active stage.
std::optional<std::uint32_t> BragiEmulator::property(std::uint8_t address, std::uint16_t id) const {
    std::lock_guard guard(lock_);
    const auto& target = address == 0 && !config_.isWired ? config_.receiver : config_.peripheral;
    const auto found = target.find(id);
    if (found == target.end()) return std::nullopt;
    return found->second;
}

// Skips the range, host-mode and clamp checks of setLocked, and creates an id the target lacks,
// which makes it known to the host from then on.
void BragiEmulator::setProperty(std::uint8_t address, std::uint16_t id, std::uint32_t value) {
    std::lock_guard guard(lock_);
    targetLocked(address)[id] = value;
}

bool BragiEmulator::isPoweredOff() const {
    std::lock_guard guard(lock_);
    return isOff_;
}

// The hook stands in for passing time: receive calls it instead of waiting, and elapse calls it
// directly.
void BragiEmulator::setElapse(std::function<void(Seconds)> elapse) {
    std::lock_guard guard(lock_);
    elapse_ = std::move(elapse);
}

// Address 0 is the receiver unless the unit is wired; a wired unit has just the peripheral,
// whatever the address.
std::map<std::uint16_t, std::uint32_t>& BragiEmulator::targetLocked(std::uint8_t address) {
    return address == 0 && !config_.isWired ? config_.receiver : config_.peripheral;
}

const std::map<std::uint16_t, std::uint32_t>& BragiEmulator::targetLocked(
    std::uint8_t address) const {
    return address == 0 && !config_.isWired ? config_.receiver : config_.peripheral;
}

// The order of the file gives the profile indexes. Without a list the result is empty, so every
// index check against it fails.
std::vector<std::uint16_t> BragiEmulator::profilesLocked() const {
    std::vector<std::uint16_t> profiles;
    const auto list = config_.files.find(profileListID);
    if (list == config_.files.end()) return profiles;
    for (const ByteView entry : listEntries(list->second, 2))
        profiles.push_back(static_cast<std::uint16_t>(littleEndian(entry, 0, 2)));
    return profiles;
}

// Nothing is returned when a link in the chain is missing or out of range; getLocked then falls
// back to the stored DPI.
std::optional<std::uint32_t> BragiEmulator::activeDPILocked() const {
    const auto& peripheral = config_.peripheral;
    const auto value = [&peripheral](std::uint16_t id) -> std::optional<std::uint32_t> {
        const auto found = peripheral.find(id);
        if (found == peripheral.end()) return std::nullopt;
        return found->second;
    };
    // Live stages: the active stage property names one of them.
    if (const auto active = value(activeStageID)) {
        // An out-of-range live stage ends the search here; the stored profiles are not tried.
        if (*active >= stages) return std::nullopt;
        return value(static_cast<std::uint16_t>(firstStageID + *active));
    }
    // Stored stages: the active profile's stage, kept in its properties file.
    const auto profile = value(activeProfileID);
    const auto profiles = profilesLocked();
    // Both limits are needed: the first guards the profile list, the second the five entries of
    // profileStageIDs.
    if (!profile || *profile >= profiles.size() || *profile >= stages) return std::nullopt;
    const auto stage = value(profileStageIDs[*profile]);
    const auto file = config_.files.find(profiles[*profile]);
    if (!stage || *stage >= stages || file == config_.files.end() ||
        file->second.size() < profilePropertiesOffset + 2)
        return std::nullopt;
    const auto properties = config_.files.find(
        static_cast<std::uint16_t>(littleEndian(file->second, profilePropertiesOffset, 2)));
    if (properties == config_.files.end()) return std::nullopt;
    // The first matching entry counts. With stage 2 it is the one with id 0x1A.
    for (const ByteView entry : listEntries(properties->second, 6))
        if (littleEndian(entry, 0, 2) == firstStageID + *stage) return littleEndian(entry, 2, 4);
    return std::nullopt;
}

// Range checks for a value the host wants to set; an id without a rule takes any value.
bool BragiEmulator::acceptsLocked(std::uint8_t address, std::uint16_t id,
                                  std::uint32_t value) const {
    if (id == modeID) return value == 1 || value == 2;
    if (id == pollingRateID) {
        const auto& target = targetLocked(address);
        const auto maximum = target.find(maximumPollingRateID);
        // With a maximum of 4 on the target, 5 is refused; without that property the limit is 7.
        return value >= 1 && value <= 7 && (maximum == target.end() || value <= maximum->second);
    }
    if (id == brightnessID) return value <= largestBrightness;
    if (id == liftOffID) return value >= 2 && value <= 4;
    if (id == activeStageID || isProfileStage(id)) return value < stages;
    // With an empty profile list even index 0 is refused.
    if (id == activeProfileID) return value < profilesLocked().size();
    return true;
}

// Host mode is judged by the peripheral's mode alone, so setting the receiver's to 2 does not open
// files. Another host holding the unit counts as host mode too.
bool BragiEmulator::isHostLocked() const {
    if (faults_.otherHost) return true;
    const auto found = config_.peripheral.find(modeID);
    return found != config_.peripheral.end() && found->second == 2;
}

// The classic header is three bytes and leaves out marker and session; the sessions header is
// five. The resize pads with zeros to the fixed length and would cut data that does not fit.
Bytes BragiEmulator::frameLocked(std::uint8_t address, std::uint8_t marker, std::uint8_t session,
                                 std::uint8_t order, const Answer& answer) const {
    Bytes report;
    if (config_.framing == Framing::classic) {
        report = {address, order, answer.status};
    } else {
        report = {address, marker, session, order, answer.status};
    }
    report.insert(report.end(), answer.data.begin(), answer.data.end());
    report.resize(static_cast<std::size_t>(config_.length), 0);
    return report;
}

// Gives the reports a request causes, in the order they are sent; an empty list means the unit
// stays silent. The checks run from the outside in: power, framing, address, session, presence of
// the peripheral, then the order itself.
std::vector<Bytes> BragiEmulator::answerLocked(ByteView report) {
    // Tested on entry as well, so a threshold that is already reached when set stops the next
    // request before it is logged.
    if (faults_.powerCutTaking && stateChanges_ >= *faults_.powerCutTaking) isOff_ = true;
    // The length has to be right before the header bytes below are indexed.
    if (isOff_ || report.size() != static_cast<std::size_t>(config_.length)) return {};
    const bool isClassic = config_.framing == Framing::classic;
    std::uint8_t address = 0;
    std::uint8_t session = 0;
    std::uint8_t order = 0;
    ByteView payload;
    if (isClassic) {
        // The upper five bits must be exactly the marker, the lower three are the address: 0x09 is
        // address 1, while 0x11 is ignored.
        if ((report[0] & 0xF8) != 0x08) return {};
        address = report[0] & 0x07;
        order = report[1];
        payload = report.subspan(2);
    } else {
        if (report[1] != 0x01) return {};
        address = report[0];
        session = report[2];
        order = report[3];
        payload = report.subspan(4);
    }
    if (address > 1 || (address == 1 && config_.isWired)) return {};
    // Logged before the silence faults, so a test can see requests that got no answer.
    requests_.push_back(Request{.address = address,
                                .order = order,
                                .session = session,
                                .payload = Bytes(payload.begin(), payload.end())});
    if (faults_.isSilent) return {};
    const bool isBehind = address == 1;
    if (isBehind && faults_.isPeripheralSilent) return {};
    // Cuts before the order takes effect: with a threshold of 2 two changes are counted, and the
    // third is neither applied nor answered. Reads before it still work.
    if (changesState(order) && faults_.powerCutAfter && stateChanges_ >= *faults_.powerCutAfter) {
        isOff_ = true;
        return {};
    }

    std::vector<Bytes> reports;
    if (faults_.sendsOutside) {
        Bytes outside(static_cast<std::size_t>(config_.length), 0);
        outside[0] = address;
        outside[1] = 0x03;  // no answer begins so
        reports.push_back(std::move(outside));
    }
    // Adds an answer together with its faults. A stale report goes ahead of the real one, so a
    // host that takes the first report without comparing it gets the wrong one.
    auto deliver = [&](std::uint8_t from, std::uint8_t marker, Answer answer) {
        if (faults_.sendsStale) {
            // The stale report differs in its order in the classic framing and for session
            // requests, and otherwise in its session number, which wraps from 255 to 0.
            if (isClassic || order == 0x1B) {
                const std::uint8_t other = order == 0x02 ? 0x0D : 0x02;
                reports.push_back(frameLocked(from, 0x00, session, other, Answer{}));
            } else {
                reports.push_back(frameLocked(from, 0x00, static_cast<std::uint8_t>(session + 1),
                                              order, Answer{}));
            }
        }
        // Status and data are overwritten, but the header still matches the request, so the host
        // cannot dismiss the report as meant for something else.
        if (faults_.corruptAnswers > 0) {
            --faults_.corruptAnswers;
            answer = Answer{.status = garbled, .data = Bytes(8, garbled)};
        }
        reports.push_back(frameLocked(from, marker, session, order, answer));
    };

    if (!isClassic) {
        // Order 0x1B asks for a session, so it is the one order accepted without holding one.
        if (order == 0x1B) {
            if (faults_.refusedSessions > 0) {
                --faults_.refusedSessions;
                deliver(address, refusalMarker, Answer{});
                return reports;
            }
            if (isBehind && config_.behind != Peripheral::paired) {
                // Falls through to the absent peripheral's answer below.
            } else {
                // A counter standing at 0 is moved on to 1 before use.
                if (nextSession_ == 0) nextSession_ = 1;
                const std::uint8_t given = nextSession_++;
                // Sessions are kept per address: one given by the receiver is refused at the
                // peripheral.
                handedOut_[address].insert(given);
                // The four payload bytes after the first are echoed, followed by the new session:
                // 00 AA BB CC DD is answered with AA BB CC DD and the number.
                Answer answer{.status = 0, .data = fourBytes(littleEndian(payload, 1, 4))};
                answer.data.push_back(given);
                deliver(address, 0x00, answer);
                return reports;
            }
        } else if (!handedOut_[address].contains(session)) {
            deliver(address, refusalMarker, Answer{});
            return reports;
        }
    }

    // A sleeping peripheral is answered for under its own address, a missing one under the
    // receiver's address 0. Both return before the change count, so such orders change and count
    // nothing.
    if (isBehind && config_.behind == Peripheral::asleep) {
        deliver(address, 0x00, Answer{.status = 6});
        return reports;
    }
    if (isBehind && config_.behind == Peripheral::missing) {
        deliver(0, 0x00, Answer{.status = 2});
        return reports;
    }

    // Counted before the order is judged, so a refused change counts as well.
    if (changesState(order)) {
        ++stateChanges_;
        due_.taken();
    }
    // A refusal by fault replaces execution, so the order leaves no trace in properties or files.
    const auto refused = refusalLocked(order, payload);
    const auto answer = refused ? std::optional(Answer{.status = *refused})
                                : executeLocked(address, order, payload);
    // Here the change has been applied and its answer is lost, unlike with powerCutAfter. With a
    // threshold of 1 the first change is kept and the host hears nothing, not even the outside
    // report gathered above.
    if (faults_.powerCutTaking && stateChanges_ >= *faults_.powerCutTaking) {
        isOff_ = true;
        return {};
    }
    // The order was carried out but the unit restarted without answering it.
    if (!answer) return reports;
    deliver(address, 0x00, *answer);
    return reports;
}

// Looks for a set refusal and uses up one of its times. Call it once per request, as a second call
// would spend another.
std::optional<std::uint8_t> BragiEmulator::refusalLocked(std::uint8_t order, ByteView payload) {
    auto use = [](Refusal& refusal) -> std::optional<std::uint8_t> {
        // Without a number of times the refusal lasts; with one it is passed over once it reaches
        // 0.
        if (refusal.times) {
            if (*refusal.times <= 0) return std::nullopt;
            --*refusal.times;
        }
        return refusal.status;
    };
    // The fault for the order goes first; when it is spent, the one for the property can still
    // apply.
    if (auto found = faults_.orders.find(order); found != faults_.orders.end())
        if (const auto status = use(found->second)) return status;
    if (order == 0x01 || order == 0x02) {
        const auto id = static_cast<std::uint16_t>(littleEndian(payload, 0, 2));
        if (auto found = faults_.properties.find(id); found != faults_.properties.end())
            if (const auto status = use(found->second)) return status;
    }
    return std::nullopt;
}

// An empty result means the order was executed but gets no answer; a refusal is an Answer with its
// status.
std::optional<BragiEmulator::Answer> BragiEmulator::executeLocked(std::uint8_t address,
                                                                  std::uint8_t order,
                                                                  ByteView payload) {
    if (order == 0x01 || order == 0x02) {
        // The classic framing knows 8-bit property ids only.
        if (config_.framing == Framing::classic && littleEndian(payload, 1, 1) != 0)
            return Answer{.status = unknown};
        return order == 0x02 ? getLocked(address, payload) : setLocked(address, payload);
    }
    if (isFileOrder(order)) {
        // Files live on the peripheral: the receiver has none; the host reaches them only while
        // it holds the peripheral in host mode.
        if (address == 0 && !config_.isWired) return Answer{.status = unknown};
        if (!isHostLocked()) return Answer{.status = needsHostMode};
        return fileLocked(order, payload);
    }
    return Answer{.status = unknown};
}

// A property has to be in the target's map to be readable, even where its value is worked out
// below.
BragiEmulator::Answer BragiEmulator::getLocked(std::uint8_t address, ByteView payload) {
    const auto id = static_cast<std::uint16_t>(littleEndian(payload, 0, 2));
    const auto& target = targetLocked(address);
    const auto found = target.find(id);
    if (found == target.end()) return Answer{.status = unknown};
    const bool isPeripheral = address == 1 || config_.isWired;
    // A hidden property gives the same answer as one that does not exist.
    if (isPeripheral && config_.hiddenOutsideHost.contains(id) && !isHostLocked())
        return Answer{.status = unknown};
    std::uint32_t value = found->second;
    // The stored mode is left alone, so it shows again once the fault is lifted.
    if (id == modeID && faults_.otherHost) value = 2;
    // A held DPI goes first, then the active stage's, then the stored value.
    if (id == dpiID && isPeripheral)
        value = config_.heldDPI.value_or(activeDPILocked().value_or(value));
    return Answer{.status = 0, .data = fourBytes(value)};
}

// The order of the checks decides which status the host sees: an out-of-range value is refused as
// such even when host mode is missing too.
std::optional<BragiEmulator::Answer> BragiEmulator::setLocked(std::uint8_t address,
                                                              ByteView payload) {
    const auto id = static_cast<std::uint16_t>(littleEndian(payload, 0, 2));
    std::uint32_t value = littleEndian(payload, 2, 4);
    auto& target = targetLocked(address);
    const auto found = target.find(id);
    if (found == target.end()) return Answer{.status = unknown};
    const bool isPeripheral = address == 1 || config_.isWired;
    if (!acceptsLocked(address, id, value)) return Answer{.status = refusedValue};
    // Handled ahead of the host-mode check, because setting the mode is how a host enters it.
    // While another host holds the unit the order succeeds but changes nothing.
    if (id == modeID) {
        if (!faults_.otherHost) found->second = value;
        return Answer{};
    }
    if (isPeripheral && config_.needsHost.contains(id) && !isHostLocked())
        return Answer{.status = needsHostMode};
    // The value is lowered without a word: with a clamp of 500, writing 800 stores 500 and still
    // answers success, so a read back is what reveals it.
    if (const auto clamp = faults_.clamps.find(id); clamp != faults_.clamps.end())
        value = std::min(value, clamp->second);
    if (!faults_.dropsPropertyWrites) found->second = value;
    // The new rate is stored before the restart and survives it. If the restart is answered, that
    // answer still carries the session of the request, which is no longer valid.
    if (id == pollingRateID && faults_.rateRestart != RateRestart::none) {
        const bool answers = faults_.rateRestart == RateRestart::answered;
        restartReceiverLocked();
        if (!answers) return std::nullopt;
    }
    return Answer{};
}

// Lighter than powerCycle: sessions, the open file and host mode are gone, but volatile
// properties, faults and pending actions stay.
void BragiEmulator::restartReceiverLocked() {
    handedOut_.clear();
    open_.reset();
    config_.receiver[modeID] = 1;
    config_.peripheral[modeID] = 1;
}

// Works on open_, which holds the file's id, the read position and the progress of a write. The
// open file cannot be deleted, so its id stays present in config_.files.
BragiEmulator::Answer BragiEmulator::fileLocked(std::uint8_t order, ByteView payload) {
    const Answer unavailable{.status = fileUnavailable};
    // What is left after the header: 61 bytes of a 64-byte report in the classic framing, 59 with
    // sessions.
    const std::size_t answerRoom =
        static_cast<std::size_t>(config_.length) - (config_.framing == Framing::classic ? 3 : 5);
    switch (order) {
        case 0x0D: {
            const auto id = static_cast<std::uint16_t>(littleEndian(payload, 1, 2));
            // A second open is refused until the first file is closed, even for the same id.
            if (open_ || !config_.files.contains(id)) return unavailable;
            open_ = OpenFile{.id = id};
            ++openings_;
            return Answer{};
        }
        case 0x05: {
            if (!open_) return unavailable;
            // A write cut short leaves the file empty (the write emptied it) and is refused.
            const bool isCut = open_->total && open_->received.size() < *open_->total;
            // The file is closed even when the answer is a refusal, so the host can open it again
            // at once.
            open_.reset();
            return isCut ? unavailable : Answer{};
        }
        case 0x09: {
            if (!open_) return unavailable;
            // Two zero bytes come before the size, so it starts at the third data byte.
            Answer answer{.status = 0, .data = {0x00, 0x00}};
            const Bytes size =
                fourBytes(static_cast<std::uint32_t>(config_.files[open_->id].size()));
            answer.data.insert(answer.data.end(), size.begin(), size.end());
            return answer;
        }
        case 0x08: {
            if (!open_) return unavailable;
            const Bytes& file = config_.files[open_->id];
            Answer answer;
            // Each read goes on where the last one ended. With room for 59 bytes a 150-byte file
            // comes as 59, 59 and 32, then as empty answers with status 0. Frames are padded with
            // zeros, so the host needs the size from 0x09 to know where the data ends.
            const std::size_t from = std::min(open_->position, file.size());
            const std::size_t to = std::min(file.size(), from + answerRoom);
            answer.data.assign(file.begin() + static_cast<std::ptrdiff_t>(from),
                               file.begin() + static_cast<std::ptrdiff_t>(to));
            // The first byte is mixed with the count of openings, so reading the file again after
            // reopening it gives different data.
            if (faults_.readsDiffer && from == 0 && !answer.data.empty())
                answer.data[0] = static_cast<std::uint8_t>(answer.data[0] ^ openings_);
            open_->position = to;
            return answer;
        }
        case 0x06: {
            if (!open_) return unavailable;
            // The payload is one byte, the four-byte total and then the first data. Zero and
            // totals above 4096 are refused before the file is touched.
            const std::size_t total = littleEndian(payload, 1, 4);
            if (total == 0 || total > largestStored) return unavailable;
            open_->total = total;
            open_->received.clear();
            // The old content goes as soon as the write starts, so an interrupted write leaves an
            // empty file and not the old one.
            if (!faults_.dropsFileWrites) config_.files[open_->id].clear();
            receiveLocked(payload.subspan(5));
            return Answer{};
        }
        case 0x07: {
            // More data is taken only after a 0x06 and while bytes are still due; a further report
            // after the last byte is refused.
            if (!open_ || !open_->total || open_->received.size() >= *open_->total)
                return unavailable;
            receiveLocked(payload.subspan(1));
            return Answer{};
        }
        case 0x0B: {
            // Creating and deleting carry the id at the start of the payload, whereas opening has
            // it one byte later.
            const auto id = static_cast<std::uint16_t>(littleEndian(payload, 0, 2));
            if (config_.files.contains(id)) return unavailable;
            config_.files[id] = {};
            return Answer{};
        }
        case 0x0C: {
            const auto id = static_cast<std::uint16_t>(littleEndian(payload, 0, 2));
            // Deleting the open file is refused: later reads look it up by id with operator[],
            // which would bring it back empty.
            if (!config_.files.contains(id) || (open_ && open_->id == id)) return unavailable;
            config_.files.erase(id);
            return Answer{};
        }
        default:
            return Answer{.status = unknown};
    }
}

// Needs an open file with an announced total. Bytes beyond the total are padding and are dropped:
// for 70 bytes in 64-byte classic reports the first brings 57, and 13 of the second's 61 are
// taken.
void BragiEmulator::receiveLocked(ByteView bytes) {
    const std::size_t total = *open_->total;
    const std::size_t taken = std::min(total - open_->received.size(), bytes.size());
    open_->received.insert(open_->received.end(), bytes.begin(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    // The file is replaced in one step when the last byte is in. With dropped writes the progress
    // still counts, so closing reports success.
    if (open_->received.size() == total && !faults_.dropsFileWrites)
        config_.files[open_->id] = open_->received;
}

// Call without the lock. The sink is copied under it and called outside it, so a sink may send the
// next report from within the call.
void BragiEmulator::emit(std::vector<Bytes> reports) {
    Sink sink;
    {
        std::lock_guard guard(lock_);
        sink = sink_;
        if (!sink) {
            for (Bytes& report : reports)
                inbox_.push_back(std::move(report));
            return;
        }
    }
    for (Bytes& report : reports)
        sink(std::move(report));
}

// Succeeds even if the unit ignores the report; the host notices silence when receive times out.
// The answers go out before the due action, so an action that alters the unit cannot affect them.
Status BragiEmulator::write(ByteView report) {
    std::vector<Bytes> answers;
    std::function<void()> due;
    {
        std::lock_guard guard(lock_);
        answers = answerLocked(report);
        due = due_.take();
    }
    emit(std::move(answers));
    if (due) due();
    return ok();
}

// Never waits: with an empty inbox it hands the timeout to the hook and fails. What the hook
// causes to be queued is returned by the next call.
Result<Bytes> BragiEmulator::receive(Seconds timeout) {
    std::function<void(Seconds)> hook;
    {
        std::lock_guard guard(lock_);
        if (!inbox_.empty()) {
            Bytes report = std::move(inbox_.front());
            inbox_.pop_front();
            return report;
        }
        hook = elapse_;
    }
    // Called with the lock released, so the hook may use the emulator.
    if (hook) hook(timeout);
    return fail(PeripheralError::timeout);
}

void BragiEmulator::discardPending() {
    std::lock_guard guard(lock_);
    inbox_.clear();
}

// The same path as write, for a caller that takes its answers through a sink and expects no
// status.
void BragiEmulator::output(ByteView report) {
    std::vector<Bytes> answers;
    std::function<void()> due;
    {
        std::lock_guard guard(lock_);
        answers = answerLocked(report);
        due = due_.take();
    }
    emit(std::move(answers));
    if (due) due();
}

// Reports already in the inbox stay there; the sink receives those emitted from now on.
void BragiEmulator::setSink(Sink sink) {
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

void BragiEmulator::elapse(Seconds span) {
    std::function<void(Seconds)> hook;
    {
        std::lock_guard guard(lock_);
        hook = elapse_;
    }
    if (hook) hook(span);
}

}  // namespace cobaltine::corsair
