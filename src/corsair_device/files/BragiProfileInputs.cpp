// The input files of a profile: the keys file, the assignments file of v1 or v3 records, and the
// action files, with the tables that map action files to input actions.
#include <algorithm>

#include <fmt/format.h>

#include "corsair_device/files/BragiProfile.h"
#include "corsair_device/files/FileBytes.h"
#include "peripherals/input/InputCatalog.h"

namespace cobaltine::corsair {

namespace bragi_input_file {

// Written by actionHead and demanded by decodedAction. A file that starts with anything else is
// still kept, as a vendor action with its raw bytes.
constexpr std::uint16_t actionMagic = 0x076E;
// Two magic bytes, one type byte and five zeros, so the payload of every action type starts at
// offset 8.
constexpr std::size_t actionHeader = 8;
constexpr std::size_t vendorData = 16;
// More key slots than this make inputsIn give up on the keys file. An assignment record names its
// slot in a single byte.
constexpr std::size_t slotLimit = 255;
// The eight modifier usages map to the bits of a modifier mask by their distance from this one:
// 0xE1 is bit 1, mask 0x02.
constexpr std::uint8_t firstModifier = 0xE0;
constexpr std::uint8_t lastModifier = 0xE7;

// The value is the byte at offset 2 of an action file, so the numbers are part of the file format
// and must not be renumbered.
enum class ActionType : std::uint8_t { key = 1, mouse = 2, media = 3, function = 4 };

Bytes actionHead(ActionType type) {
    Bytes file;
    FileBytes::appendU16(file, actionMagic);
    file.push_back(static_cast<std::uint8_t>(type));
    file.insert(file.end(), 5, 0);
    return file;
}

bool isModifier(std::uint8_t usage) {
    return usage >= firstModifier && usage <= lastModifier;
}

// Returns nothing for content it can't express exactly, which lets action() keep the bytes instead
// of showing a wrong meaning. The size test also guarantees one payload byte, so the cases may
// read offset 8 without checking again.
std::optional<InputAction> decodedAction(ByteView bytes) {
    if (FileBytes::u16(bytes, 0) != actionMagic || bytes.size() <= actionHeader)
        return std::nullopt;
    // The type byte can hold a value outside the enumerators. No case matches it then, and control
    // reaches the final nullopt.
    switch (static_cast<ActionType>(bytes[2])) {
        case ActionType::key: {
            const std::size_t count = bytes[actionHeader];
            // The subtraction can't wrap because at least nine bytes are present. A count of 2
            // needs 11 bytes; bytes beyond the counted usages are ignored.
            if (bytes.size() - actionHeader - 1 < count) return std::nullopt;
            std::uint8_t modifiers = 0;
            std::optional<std::uint8_t> key;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t usage = bytes[actionHeader + 1 + i];
                if (isModifier(usage)) {
                    modifiers |= static_cast<std::uint8_t>(1u << (usage - firstModifier));
                } else {
                    // A keystroke holds one main key, so a second one makes the file undecodable.
                    // Usages E1 04 give modifiers 0x02 and key 0x04, while 04 05 is rejected.
                    if (key) return std::nullopt;
                    key = usage;
                }
            }
            // Modifiers alone, or a count of zero, leave no main key to report.
            if (!key) return std::nullopt;
            return InputAction::key(modifiers, *key);
        }
        case ActionType::mouse: {
            const auto button = BragiProfile::pointerButtons().find(bytes[actionHeader]);
            if (button == BragiProfile::pointerButtons().end()) return std::nullopt;
            return InputAction::mouse(button->second);
        }
        case ActionType::media:
            // These payloads are two bytes wide, and the header test vouched for one. This check
            // is what makes dereferencing the u16 result valid.
            if (bytes.size() < actionHeader + 2) return std::nullopt;
            return InputAction::media(*FileBytes::u16(bytes, actionHeader));
        case ActionType::function: {
            if (bytes.size() < actionHeader + 2) return std::nullopt;
            const auto function =
                BragiProfile::functions().find(*FileBytes::u16(bytes, actionHeader));
            if (function == BragiProfile::functions().end()) return std::nullopt;
            return InputAction::device(function->second);
        }
    }
    return std::nullopt;
}

}  // namespace bragi_input_file

using namespace bragi_input_file;

// Serves both directions: decodedAction looks up the code, and file() scans for the button. Each
// button must appear once, or file() would write the lowest of its codes.
const std::map<int, MouseButton>& BragiProfile::pointerButtons() {
    static const std::map<int, MouseButton> table{{1, MouseButton::left},
                                                  {2, MouseButton::right},
                                                  {3, MouseButton::middle},
                                                  {4, MouseButton::back},
                                                  {5, MouseButton::forward}};
    return table;
}

// The codes have gaps. A function file with a code missing here, such as 4, is not decoded and
// ends up as a vendor action.
const std::map<int, DeviceAction>& BragiProfile::functions() {
    static const std::map<int, DeviceAction> table{{1, DeviceAction::dpiUp},
                                                   {2, DeviceAction::dpiDown},
                                                   {3, DeviceAction::dpiHold},
                                                   {6, DeviceAction::dpiCycle},
                                                   {8, DeviceAction::profileCycle}};
    return table;
}

const std::vector<InputAction>& BragiProfile::ownFunctions() {
    static const std::vector<InputAction> table{InputAction::mouse(MouseButton::left),
                                                InputAction::mouse(MouseButton::right),
                                                InputAction::mouse(MouseButton::middle)};
    return table;
}

// Built on first use and then shared by reference. The order is mouse buttons, disabled, native,
// the media catalog, then device functions.
const std::vector<InputAction>& BragiProfile::choices() {
    static const std::vector<InputAction> list = [] {
        std::vector<InputAction> offered;
        for (const auto button : {MouseButton::left, MouseButton::right, MouseButton::middle,
                                  MouseButton::back, MouseButton::forward})
            offered.push_back(InputAction::mouse(button));
        offered.push_back(InputAction::disabled());
        offered.push_back(InputAction::native());
        const auto& media = InputCatalog::media();
        offered.insert(offered.end(), media.begin(), media.end());
        for (const auto function :
             {DeviceAction::dpiUp, DeviceAction::dpiDown, DeviceAction::dpiCycle,
              DeviceAction::dpiHold, DeviceAction::profileCycle})
            offered.push_back(InputAction::device(function));
        return offered;
    }();
    return list;
}

// Combines the listed choices with the whole key kind, since choices() adds no individual
// keystrokes itself.
const ProvenActions& BragiProfile::proven() {
    static const ProvenActions record(
        choices(), {InputAction::Kind::key},
        Provenance::officialTool("Corsair's action files as the vendor's own tool writes them"));
    return record;
}

// Walks the records that follow the 4-byte file head. An unknown format yields no records, and a
// record cut off by the end of the file stops the walk, keeping those before it.
std::vector<BragiProfile::Assignment> BragiProfile::assignments(ByteView file) {
    const auto format = AssignmentFormat::of(file);
    if (!format) return {};
    std::vector<Assignment> records;
    std::size_t at = 4;
    while (at <= file.size() && file.size() - at >= format->headSize()) {
        // Byte 1 of a record counts its parts, so records vary in length. With a head of 4 and
        // parts of 6 bytes, a count of 2 would give 16. The walk relies on headSize() being at
        // least 2, both to read that byte and to move forward.
        const std::size_t length = format->headSize() + file[at + 1] * format->partSize();
        if (file.size() - at < length) break;
        const ByteView record = file.subspan(at, length);
        records.push_back(
            Assignment{record[0], format->normal(record), Bytes(record.begin(), record.end())});
        at += length;
    }
    return records;
}

// Replaces what a slot has: every record of the slot is left out, and the new one, if given, goes
// at the end. Without a record this just clears the slot. The record's bytes are copied as they
// are, so they must already be in this file's format.
Bytes BragiProfile::assignments(ByteView file, int slot, const std::optional<Assignment>& record) {
    Bytes rebuilt(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min<std::size_t>(4, file.size())));
    for (const Assignment& kept : assignments(file))
        if (kept.slot != slot) rebuilt.insert(rebuilt.end(), kept.bytes.begin(), kept.bytes.end());
    if (record) rebuilt.insert(rebuilt.end(), record->bytes.begin(), record->bytes.end());
    return rebuilt;
}

Bytes BragiProfile::assignments(ByteView file, const std::set<std::uint16_t>& dropping) {
    const auto format = AssignmentFormat::of(file);
    // Without a known format the records can't be told apart, so the file is returned unchanged.
    if (!format) return Bytes(file.begin(), file.end());
    Bytes rebuilt(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min<std::size_t>(4, file.size())));
    // The format decides what is left of each record once the dropped action ids are gone. An
    // empty result removes the record entirely.
    for (const Assignment& record : assignments(file))
        if (const auto kept = format->dropping(dropping, record))
            rebuilt.insert(rebuilt.end(), kept->bytes.begin(), kept->bytes.end());
    return rebuilt;
}

// Gives the file position of the action id in each part of each record, so that an id can be found
// in place. It repeats the walk of assignments(), and its running position must advance by exactly
// the record lengths found there.
std::vector<std::size_t> BragiProfile::actionOffsets(ByteView file) {
    const auto format = AssignmentFormat::of(file);
    if (!format) return {};
    std::vector<std::size_t> offsets;
    std::size_t at = 4;
    for (const Assignment& record : assignments(file)) {
        const std::size_t parts = format->parts(record.bytes).size();
        // The position is the record start, plus the head, plus the parts before this one, plus
        // the id's place inside a part.
        for (std::size_t i = 0; i < parts; ++i)
            offsets.push_back(at + format->headSize() + i * format->partSize() +
                              format->actionOffset());
        at += record.bytes.size();
    }
    return offsets;
}

// Ids come in file order and repeats are kept, so the same action file can appear more than once.
std::vector<std::uint16_t> BragiProfile::actions(ByteView file) {
    std::vector<std::uint16_t> ids;
    for (const std::size_t offset : actionOffsets(file))
        if (const auto id = FileBytes::id(file, offset)) ids.push_back(*id);
    return ids;
}

// Edits a copy of the keys file, where the byte of slot n is at offset 2 + n. A slot outside the
// file gives nullopt; the size test comes first so that size - 2 can't wrap.
std::optional<Bytes> BragiProfile::keys(ByteView file, int slot, std::optional<std::uint8_t> own) {
    if (slot < 0 || file.size() < 2 || static_cast<std::size_t>(slot) >= file.size() - 2)
        return std::nullopt;
    Bytes edited(file.begin(), file.end());
    std::uint8_t& value = edited[2 + static_cast<std::size_t>(slot)];
    // A given value replaces the whole byte. Otherwise the low bit alone is cleared, turning 0x05
    // into 0x04; inputsIn reads a slot with that bit clear and no action as disabled.
    value = own ? *own : static_cast<std::uint8_t>(value & ~0x01);
    return edited;
}

// Always produces an action. Undecoded bytes become a vendor action labelled with up to three
// leading bytes in unpadded hex, so 6E 07 09 reads "6e 7 9", and carrying at most the first 16
// bytes.
InputAction BragiProfile::action(ByteView bytes) {
    if (auto decoded = decodedAction(bytes)) return *decoded;
    std::string label;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, bytes.size()); ++i)
        label += fmt::format("{}{:x}", i == 0 ? "" : " ", bytes[i]);
    return InputAction::vendor(
        std::move(label), Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                   vendorData, bytes.size()))));
}

// The reverse of decodedAction, using the same tables and header. Nullopt means the action can't
// be expressed as an action file.
std::optional<Bytes> BragiProfile::file(const InputAction& action) {
    switch (action.kind()) {
        case InputAction::Kind::mouse: {
            const auto button = action.parameter<MouseButton>();
            for (const auto& [code, known] : pointerButtons())
                if (button == known) {
                    Bytes bytes = actionHead(ActionType::mouse);
                    bytes.push_back(static_cast<std::uint8_t>(code));
                    return bytes;
                }
            return std::nullopt;
        }
        case InputAction::Kind::device: {
            const auto function = action.parameter<DeviceAction>();
            for (const auto& [code, known] : functions())
                if (function == known) {
                    Bytes bytes = actionHead(ActionType::function);
                    FileBytes::appendU16(bytes, static_cast<std::uint16_t>(code));
                    return bytes;
                }
            return std::nullopt;
        }
        case InputAction::Kind::key: {
            const auto stroke = action.parameter<InputAction::Keystroke>();
            // A modifier as main key is refused because decodedAction would count it as a modifier
            // and then find no key.
            if (!stroke || stroke->usage == 0 || isModifier(stroke->usage)) return std::nullopt;
            Bytes usages;
            // Modifiers are written in ascending order with the main key last. Mask 0x03 with key
            // 0x04 becomes E0 E1 04 behind a count of 3, a file of 12 bytes.
            for (int bit = 0; bit < 8; ++bit)
                if (stroke->modifiers & (1u << bit))
                    usages.push_back(static_cast<std::uint8_t>(firstModifier + bit));
            usages.push_back(stroke->usage);
            Bytes bytes = actionHead(ActionType::key);
            bytes.push_back(static_cast<std::uint8_t>(usages.size()));
            bytes.insert(bytes.end(), usages.begin(), usages.end());
            return bytes;
        }
        case InputAction::Kind::media: {
            const auto usage = action.parameter<std::uint16_t>();
            if (!usage || *usage == 0) return std::nullopt;
            Bytes bytes = actionHead(ActionType::media);
            FileBytes::appendU16(bytes, *usage);
            return bytes;
        }
        // Kinds without a file format land here. A disabled slot, for one, is read from the keys
        // file by inputsIn and not from an action file.
        default:
            return std::nullopt;
    }
}

// Reads the keys file first because its length fixes the slot count, then the assignments, then
// each assigned action file. A failed read ends the whole call with that error, so no partial
// result is returned. A profile without a keys part counts zero slots.
Result<BragiProfile::Inputs> BragiProfile::inputsIn(ByteView profileFile, int slots,
                                                    const Read& read) {
    Inputs found;
    Bytes keysFile;
    const auto keysId = part(14, profileFile);
    if (keysId) {
        auto bytes = read(*keysId);
        if (!bytes) return fail(bytes.error());
        keysFile = std::move(*bytes);
    }
    // Two head bytes are followed by one byte per slot; a shorter file has no slots.
    const std::size_t count = keysFile.size() < 2 ? 0 : keysFile.size() - 2;
    for (std::size_t slot = 0; slot < count; ++slot)
        if (keysFile[2 + slot] != 0) found.codes.push_back(static_cast<int>(slot));
    // The file has more slots than the caller allows, so neither count nor assignments are filled
    // in. The nonzero slot codes are still reported, unless there are more than 255 slots.
    if (count > slotLimit || static_cast<std::ptrdiff_t>(count) > slots) {
        if (count > slotLimit) found.codes.clear();
        return found;
    }
    found.count = static_cast<int>(count);
    found.keysFile = keysId;
    found.assignmentsFile = part(6, profileFile);
    if (found.assignmentsFile) {
        const auto file = read(*found.assignmentsFile);
        if (!file) return fail(file.error());
        for (const Assignment& record : assignments(*file)) {
            // Skips records for slots beyond the keys file and records without a normal action. If
            // a slot occurs twice, the later record wins.
            if (record.slot >= found.count || !record.action) continue;
            const auto actionFile = read(*record.action);
            if (!actionFile) return fail(actionFile.error());
            // Both maps are filled together, so a slot with an action but no file id is one that
            // the loop below marked as disabled.
            found.actions.insert_or_assign(record.slot, action(*actionFile));
            found.files.insert_or_assign(record.slot, *record.action);
        }
    }
    // This must follow the assignments, since an assigned action takes precedence over the key
    // byte. With no records, key bytes 01 00 leave slot 0 out of the map and make slot 1 disabled.
    for (int slot = 0; slot < found.count; ++slot)
        if (!found.actions.contains(slot) &&
            (keysFile[2 + static_cast<std::size_t>(slot)] & 0x01) == 0)
            found.actions.insert_or_assign(slot, InputAction::disabled());
    return found;
}

// Follows the profile list to the profile file and then to its inputs. Read errors are returned as
// failures, while a profile that can't be selected is a success holding an empty optional.
Result<std::optional<BragiProfile::Inputs>> BragiProfile::inputsOf(int profile, int slots,
                                                                   const Read& read) {
    const auto list = read(listFile);
    if (!list) return fail(list.error());
    const auto ids = profileFiles(*list);
    // An empty list, one above profileLimit and an index outside the list all count as no such
    // profile. The negative test must precede the cast to an unsigned type.
    if (ids.empty() || ids.size() > profileLimit || profile < 0 ||
        static_cast<std::size_t>(profile) >= ids.size())
        return std::optional<Inputs>{};
    const auto file = read(ids[static_cast<std::size_t>(profile)]);
    if (!file) return fail(file.error());
    auto found = inputsIn(*file, slots, read);
    if (!found) return fail(found.error());
    return std::optional<Inputs>(std::move(*found));
}

}  // namespace cobaltine::corsair
