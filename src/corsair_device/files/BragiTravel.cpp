/*
 * Reads and edits key-travel files held as raw bytes: a three-byte header of type, zero and entry
 * count, then fixed-size entries that start with a key index. Lookups by key find an entry's
 * offset, and the setters overwrite single bytes there, so file length, entry order and the header
 * never change. The constructors check nothing; isSound is the separate full check, while the
 * lookups tolerate a short last entry by finding no key there.
 */
#include "corsair_device/files/BragiTravel.h"

#include <algorithm>
#include <set>

namespace cobaltine::corsair::BragiTravel {

namespace {

constexpr std::size_t travelHeader = 3;
constexpr std::size_t actuationEntry = 3;
constexpr std::size_t triggerEntry = 5;
constexpr std::uint8_t adjustableMode = 1;
constexpr std::uint8_t triggerOff = 0;
constexpr std::uint8_t triggerOn = 1;
constexpr std::uint8_t triggerContinuous = 3;
constexpr std::uint8_t lastTriggerMode = 3;

// The key of every whole entry, in file order.
std::vector<int> entryKeys(const Bytes& bytes, std::size_t entrySize) {
    std::vector<int> keys;
    if (bytes.size() < 4) return keys;
    for (std::size_t at = travelHeader; at < bytes.size(); at += entrySize)
        keys.push_back(bytes[at]);
    return keys;
}

// The start of the first entry of the key that has all its bytes.
std::optional<std::size_t> entryOf(const Bytes& bytes, int key, std::size_t entrySize) {
    // Since at stays below the size, the subtraction cannot wrap. Only the last entry can be cut
    // short, so a match without all its bytes ends the search.
    for (std::size_t at = travelHeader; at < bytes.size(); at += entrySize)
        if (bytes[at] == key)
            return bytes.size() - at >= entrySize ? std::optional<std::size_t>(at) : std::nullopt;
    return std::nullopt;
}

}  // namespace

bool isSound(ByteView bytes, std::uint8_t type, std::size_t entrySize) {
    if (bytes.size() <= 2 || bytes[0] != type || bytes[1] != 0x00) return false;
    const std::size_t count = bytes[2];
    // The exact length keeps the key reads below in range: two actuation entries need 3 + 2 * 3 =
    // 9 bytes, and 8 or 10 are refused.
    if (count == 0 || bytes.size() != travelHeader + count * entrySize) return false;
    std::set<std::uint8_t> seen;
    for (std::size_t i = 0; i < count; ++i)
        if (!seen.insert(bytes[travelHeader + i * entrySize]).second) return false;
    return true;
}

std::vector<int> Actuation::keys() const {
    return entryKeys(bytes_, actuationEntry);
}

std::optional<std::size_t> Actuation::entry(int key) const {
    return entryOf(bytes_, key, actuationEntry);
}

std::optional<int> Actuation::tenths(int key) const {
    const auto at = entry(key);
    if (!at || bytes_[*at + 1] != adjustableMode) return std::nullopt;
    return bytes_[*at + 2];
}

bool Actuation::set(int tenths, const std::vector<int>& keys) {
    // Checked before any write, so a distance out of range leaves the file untouched, whereas a
    // bad key is skipped and the others are still written.
    if (tenths < shallowestActuation || tenths > deepestActuation) return false;
    bool setAll = true;
    for (const int key : keys) {
        const auto at = entry(key);
        if (!at || bytes_[*at + 1] != adjustableMode) {
            setAll = false;
            continue;
        }
        bytes_[*at + 2] = static_cast<std::uint8_t>(tenths);
    }
    return setAll;
}

std::optional<Actuation> Actuation::released(const Actuation& actuation,
                                             const std::vector<int>& keys) const {
    if (bytes_.size() <= travelHeader) return std::nullopt;
    // Edits go to a copy, so a key missing from either file gives none and leaves this file as it
    // was.
    Actuation release = *this;
    for (const int key : keys) {
        const auto at = release.entry(key);
        const auto point = actuation.tenths(key);
        if (!at || !point) return std::nullopt;
        // A point of 20 gives mode 1 and distance 19; a point of 1 has no room above it and gives
        // mode 0 with distance 1.
        release.bytes_[*at + 1] = *point > 1 ? adjustableMode : 0;
        release.bytes_[*at + 2] = static_cast<std::uint8_t>(std::max(*point - 1, 1));
    }
    return release;
}

std::vector<int> Trigger::keys() const {
    return entryKeys(bytes_, triggerEntry);
}

std::optional<std::size_t> Trigger::entry(int key) const {
    return entryOf(bytes_, key, triggerEntry);
}

std::optional<Trigger::Reading> Trigger::trigger(int key) const {
    const auto at = entry(key);
    if (!at || bytes_[*at + 1] > lastTriggerMode) return std::nullopt;
    const std::uint8_t mode = bytes_[*at + 1];
    // Modes 2 and 3 both read as continuous. The byte at offset 2 is neither read here nor changed
    // by the setters.
    return Reading{RapidTrigger(mode != triggerOff, bytes_[*at + 3], bytes_[*at + 4]), mode >= 2};
}

bool Trigger::set(const RapidTrigger& wanted, const std::vector<int>& keys) {
    // Without a release sensitivity of its own, the key releases at the press sensitivity. Both
    // are range-checked even when the trigger is being switched off.
    const int release = wanted.release.value_or(wanted.tenths);
    const auto inRange = [](int tenths) {
        return tenths >= finestSensitivity && tenths <= coarsestSensitivity;
    };
    if (!inRange(wanted.tenths) || !inRange(release)) return false;
    bool setAll = true;
    for (const int key : keys) {
        const auto reading = trigger(key);
        if (!reading) {
            setAll = false;
            continue;
        }
        const std::size_t at = *entry(key);
        // A continuous key stays continuous, with mode 2 becoming 3. Off keeps no trace of it, so
        // a key switched on from off gets mode 1.
        bytes_[at + 1] = !wanted.isOn            ? triggerOff
                         : reading->isContinuous ? triggerContinuous
                                                 : triggerOn;
        bytes_[at + 3] = static_cast<std::uint8_t>(wanted.tenths);
        bytes_[at + 4] = static_cast<std::uint8_t>(release);
    }
    return setAll;
}

void Trigger::setContinuous(bool isOn) {
    // The second condition stops before an incomplete last entry, so the mode byte is always there
    // to read.
    for (std::size_t at = travelHeader; at < bytes_.size() && bytes_.size() - at >= triggerEntry;
         at += triggerEntry) {
        const std::uint8_t mode = bytes_[at + 1];
        if (mode == triggerOff || mode > lastTriggerMode) continue;
        bytes_[at + 1] = isOn ? triggerContinuous : triggerOn;
    }
}

}  // namespace cobaltine::corsair::BragiTravel
