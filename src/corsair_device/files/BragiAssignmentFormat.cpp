/*
 * Splits the records of an assignments file into parts and builds changed records, for two layouts
 * told apart by the file's magic. A record is a head followed by parts of equal size, and the size
 * and offset functions carry most of the difference between the layouts. The editing methods leave
 * the old record untouched: they choose which of its parts survive and pass them to entry(), which
 * writes the part count and works out the action again from the finished bytes.
 */
#include "corsair_device/files/BragiAssignmentFormat.h"

#include <algorithm>

#include "corsair_device/files/FileBytes.h"

namespace cobaltine::corsair {

namespace bragi_assignment_format {

// The part count is a single byte of the head.
constexpr std::size_t partLimit = 255;
// The option byte of a v3 part: a key without modifiers, and every other action.
constexpr std::uint8_t plainKeyOption = 0x41;
constexpr std::uint8_t otherOption = 0x61;

}  // namespace bragi_assignment_format

using namespace bragi_assignment_format;

std::optional<BragiAssignmentFormat> BragiAssignmentFormat::of(ByteView bytes) {
    const auto magic = FileBytes::u16(bytes, 0);
    if (magic == 0xAC3D) return BragiAssignmentFormat(Version::v1);
    if (magic == 0x0075) return BragiAssignmentFormat(Version::v3);
    return std::nullopt;
}

std::uint16_t BragiAssignmentFormat::magic() const {
    return version_ == Version::v1 ? 0xAC3D : 0x0075;
}
std::size_t BragiAssignmentFormat::headSize() const {
    return version_ == Version::v1 ? 4 : 2;
}
std::size_t BragiAssignmentFormat::partSize() const {
    return version_ == Version::v1 ? 4 : 10;
}
// A v3 part starts with a word that is 0 for the normal part, so its action file comes two bytes
// later.
std::size_t BragiAssignmentFormat::actionOffset() const {
    return version_ == Version::v1 ? 0 : 2;
}

Bytes BragiAssignmentFormat::empty() const {
    Bytes file;
    FileBytes::appendU16(file, magic());
    FileBytes::appendU16(file, 0);
    return file;
}

// A v1 part has no such word and always counts as normal, so normal() takes the first part of a v1
// record.
bool BragiAssignmentFormat::isNormalPart(ByteView part) const {
    return version_ == Version::v1 || FileBytes::u16(part, 0) == 0;
}

std::vector<Bytes> BragiAssignmentFormat::parts(ByteView record) const {
    std::vector<Bytes> found;
    // The first test keeps the subtraction from wrapping when the record is shorter than its head.
    // An incomplete part at the end is left out: a v3 record of 25 bytes gives two parts and
    // ignores 3 bytes.
    for (std::size_t at = headSize(); at <= record.size() && record.size() - at >= partSize();
         at += partSize())
        found.emplace_back(record.begin() + static_cast<std::ptrdiff_t>(at),
                           record.begin() + static_cast<std::ptrdiff_t>(at + partSize()));
    return found;
}

std::optional<std::uint16_t> BragiAssignmentFormat::normal(ByteView record) const {
    for (const Bytes& part : parts(record)) {
        if (!isNormalPart(part)) continue;
        return FileBytes::u16(part, actionOffset());
    }
    return std::nullopt;
}

std::optional<BragiAssignment> BragiAssignmentFormat::entry(int slot, Bytes head,
                                                            const std::vector<Bytes>& parts) const {
    // A record without parts is not built, which is how clearing() and dropping() report that
    // nothing is left.
    if (parts.empty() || parts.size() > partLimit || head.size() < 2) return std::nullopt;
    // Overwrites the count that came with an old head, which no longer fits the parts.
    head[1] = static_cast<std::uint8_t>(parts.size());
    for (const Bytes& part : parts)
        head.insert(head.end(), part.begin(), part.end());
    BragiAssignment record{slot, std::nullopt, std::move(head)};
    record.action = normal(record.bytes);
    return record;
}

// Puts the new normal part first and keeps the old record's other parts behind it in their order.
BragiAssignment BragiAssignmentFormat::assigning(std::uint16_t actionFile,
                                                 const InputAction& action, int slot,
                                                 const std::optional<BragiAssignment>& old) const {
    Bytes part;
    if (version_ == Version::v1) {
        FileBytes::appendU16(part, actionFile);
        part.insert(part.end(), {otherOption, 0x00});
    } else {
        const auto keystroke = action.parameter<InputAction::Keystroke>();
        const bool plainKey =
            action.kind() == InputAction::Kind::key && keystroke && keystroke->modifiers == 0;
        FileBytes::appendU16(part, 0);
        FileBytes::appendU16(part, actionFile);
        part.push_back(plainKey ? plainKeyOption : otherOption);
        // Fills the v3 part up to its ten bytes: two words, the option and five zeros.
        part.insert(part.end(), 5, 0x00);
    }
    Bytes head;
    std::vector<Bytes> kept;
    if (old && old->bytes.size() >= headSize()) {
        head.assign(old->bytes.begin(),
                    old->bytes.begin() + static_cast<std::ptrdiff_t>(headSize()));
        const auto oldParts = parts(old->bytes);
        for (std::size_t i = 0; i < oldParts.size(); ++i) {
            // isNormalPart() would call every v1 part normal and lose them all; here only the
            // first is replaced and later ones are kept.
            const bool isNormal =
                version_ == Version::v1 ? i == 0 : FileBytes::u16(oldParts[i], 0) == 0;
            if (!isNormal) kept.push_back(oldParts[i]);
        }
    } else {
        head = {static_cast<std::uint8_t>(std::clamp(slot, 0, 255)), 0};
        if (version_ == Version::v1) head.insert(head.end(), {0, 0});
    }
    std::vector<Bytes> all{part};
    all.insert(all.end(), kept.begin(), kept.end());
    // The head has at least two bytes here, so entry() refuses only above 255 parts; the record
    // then holds the new part alone.
    if (auto record = entry(slot, head, all)) return *record;
    head[1] = 1;
    head.insert(head.end(), part.begin(), part.end());
    return BragiAssignment{slot, actionFile, std::move(head)};
}

// A v1 record is given up whole; a v3 record survives only if it has parts other than the normal
// one.
std::optional<BragiAssignment> BragiAssignmentFormat::clearing(
    const std::optional<BragiAssignment>& old) const {
    if (!old || version_ == Version::v1 || old->bytes.size() < headSize()) return std::nullopt;
    std::vector<Bytes> kept;
    for (const Bytes& part : parts(old->bytes))
        if (FileBytes::u16(part, 0) != 0) kept.push_back(part);
    // Two bytes are the whole v3 head, as v1 has already returned.
    return entry(old->slot, Bytes(old->bytes.begin(), old->bytes.begin() + 2), kept);
}

std::optional<BragiAssignment> BragiAssignmentFormat::dropping(
    const std::set<std::uint16_t>& ids, const std::optional<BragiAssignment>& old) const {
    if (!old || old->bytes.size() < headSize()) return std::nullopt;
    std::vector<Bytes> kept;
    for (const Bytes& part : parts(old->bytes)) {
        const auto id = FileBytes::u16(part, actionOffset());
        // A part whose action id cannot be read is kept.
        if (!id || !ids.contains(*id)) kept.push_back(part);
    }
    return entry(
        old->slot,
        Bytes(old->bytes.begin(), old->bytes.begin() + static_cast<std::ptrdiff_t>(headSize())),
        kept);
}

}  // namespace cobaltine::corsair
