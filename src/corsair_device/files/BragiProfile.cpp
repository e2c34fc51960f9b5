/*
 * Decodes profile files into a BragiProfile snapshot and builds edited copies of their bytes,
 * which the caller has to write back. A profile file is mostly a table of 16-bit file ids, so
 * load() starts at the profile list, picks the active profile and follows its ids to the
 * properties, lighting, input and key-travel files. uses() walks the same links for all listed
 * profiles to count the references to each file, and refuses where a link could go uncounted. Two
 * more ids sit behind the variable-length name, so partsOf(), renaming() and uses() must agree on
 * how the name length moves them. Readers mostly tolerate odd content by returning nothing, while
 * isSound() is the stricter test of a whole file.
 */
#include "corsair_device/files/BragiProfile.h"

#include <algorithm>
#include <array>
#include <utility>

#include "corsair_device/files/FileBytes.h"
#include "corsair_device/protocol/Bragi.h"
#include "peripherals/RepairedUTF8.h"

namespace cobaltine::corsair {

namespace bragi_profile_file {

// Byte offsets in a profile file. The name length is a 16-bit value at 30 and the name bytes start
// at 32, so a file shorter than 32 bytes has no name field.
constexpr std::size_t nameLengthOffset = 30;
constexpr std::size_t nameOffset = 32;
constexpr std::size_t assignmentsOffset = 6;
constexpr std::size_t propertiesOffset = 8;
constexpr std::size_t extraOffset = 10;
constexpr std::size_t lightsOffset = 12;
constexpr std::size_t keysOffset = 14;
constexpr std::size_t dialOffset = 18;
constexpr std::size_t actuationOffset = 24;
// Reading limits a name in code points, writing limits it in bytes, so the two limits are not
// interchangeable for non-ASCII names.
constexpr std::size_t nameCharacters = 64;
constexpr std::size_t nameBytesLimit = 63;
constexpr std::size_t serialCharacters = 32;
constexpr std::size_t propertyEntry = 6;
// The stage properties: DPI of stages one to five, then the mask of enabled stages.
constexpr std::array<std::uint16_t, 5> stageProperties{0x18, 0x19, 0x1A, 0x1B, 0x1C};
constexpr std::uint16_t stageMaskProperty = 0x1F;
// Five set bits, one for each entry of stageProperties.
constexpr std::uint32_t allStages = 31;

// The length as the file declares it, or 0 when the field is absent. It is not checked against the
// file size, so a caller that slices by it has to do that first.
std::size_t nameLength(ByteView file) {
    return FileBytes::u16(file, nameLengthOffset).value_or(0);
}

// Code points that draw nothing (Default_Ignorable_Code_Point) and should not reach a label.
constexpr std::array<std::pair<char32_t, char32_t>, 17> ignorable{{
    {0x00AD, 0x00AD},
    {0x034F, 0x034F},
    {0x061C, 0x061C},
    {0x115F, 0x1160},
    {0x17B4, 0x17B5},
    {0x180B, 0x180F},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x206F},
    {0x3164, 0x3164},
    {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFF8},
    {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
}};

bool isDropped(char32_t point) {
    // Covers the control codes below 0x20, DEL at 0x7F and the block up to 0x9F.
    if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) return true;  // general category Cc
    return std::any_of(ignorable.begin(), ignorable.end(), [point](const auto& range) {
        return point >= range.first && point <= range.second;
    });
}

// The code points of well-formed UTF-8 (as repairedUTF8 gives), each with its bytes.
std::vector<std::pair<char32_t, std::string>> codePoints(const std::string& text) {
    std::vector<std::pair<char32_t, std::string>> points;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte alone gives the width, which holds because the input is well-formed: 0x41
        // is 1 byte wide, 0xC3 is 2, 0xE2 is 3 and 0xF0 is 4.
        const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the reads below inside the text should a sequence be cut off at its end.
        const std::size_t taken = std::min(width, text.size() - at);
        // The shift leaves just the payload bits of the lead byte. For E2 82 AC the width is 3 and
        // the mask 0x0F, giving 2; the two continuation bytes then add 6 bits each, for 0x20AC.
        char32_t point = width == 1 ? lead : lead & (0x3F >> (width - 1));
        for (std::size_t i = 1; i < taken; ++i)
            point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        points.emplace_back(point, text.substr(at, taken));
        at += taken;
    }
    return points;
}

// The cleaned text: replacement for ill-formed bytes, controls and ignorables dropped, at most
// `limit` code points.
std::string cleaned(ByteView bytes, std::size_t limit, const std::function<bool(char32_t)>& keeps) {
    std::string text;
    std::size_t kept = 0;
    for (const auto& [point, encoded] : codePoints(repairedUTF8(bytes))) {
        // Dropped code points do not count towards the limit, so invisible characters at the front
        // cannot crowd out visible ones. Stopping between code points also keeps the result
        // well-formed.
        if (kept == limit) break;
        if (!keeps(point)) continue;
        text += encoded;
        ++kept;
    }
    return text;
}

}  // namespace bragi_profile_file

using namespace bragi_profile_file;

// An id that two fields name is listed twice. The order is fixed as actuation, release, trigger.
std::vector<std::pair<std::uint16_t, BragiProfile::Kind>> BragiProfile::Parts::travel() const {
    std::vector<std::pair<std::uint16_t, Kind>> files;
    if (actuation) files.emplace_back(*actuation, Kind::actuation);
    if (release) files.emplace_back(*release, Kind::actuation);
    if (trigger) files.emplace_back(*trigger, Kind::trigger);
    return files;
}

std::set<std::uint16_t> BragiProfile::Uses::all() const {
    std::set<std::uint16_t> ids = fixed;
    for (const auto& counts : profiles)
        for (const auto& [id, count] : counts)
            ids.insert(id);
    // Id 0 stands for no file, so it must not look like a file in use.
    ids.erase(0);
    return ids;
}

// A fixed file counts once on top of its references from profiles: an id in the fixed set that one
// profile names twice gives 3. An unused id gives 0.
int BragiProfile::Uses::count(std::uint16_t id) const {
    int total = fixed.contains(id) ? 1 : 0;
    for (const auto& counts : profiles)
        if (const auto found = counts.find(id); found != counts.end()) total += found->second;
    return total;
}

// Trailing zero ids are unused places and are cut off, but a zero between two ids makes the whole
// list unusable, because positions in it identify profiles. So 5, 6, 0 gives 5, 6, while 5, 0, 6
// gives an empty list, as does a list that does not parse.
std::vector<std::uint16_t> BragiProfile::profileFiles(ByteView list) {
    const auto entries = FileBytes::listEntries(list, 2);
    if (!entries) return {};
    std::vector<std::uint16_t> ids;
    for (const Bytes& entry : *entries)
        ids.push_back(*FileBytes::u16(entry, 0));
    while (!ids.empty() && ids.back() == 0)
        ids.pop_back();
    if (std::find(ids.begin(), ids.end(), 0) != ids.end()) return {};
    return ids;
}

std::optional<std::uint16_t> BragiProfile::part(std::size_t offset, ByteView file) {
    return FileBytes::id(file, offset);
}

BragiProfile::Parts BragiProfile::partsOf(ByteView file) {
    Parts found;
    // Files under 8 bytes give no parts at all, even though the assignments id at 6 needs no more
    // than that.
    if (file.size() < 8) return found;
    found.assignments = part(assignmentsOffset, file);
    found.properties = part(propertiesOffset, file);
    found.lights = part(lightsOffset, file);
    found.keys = part(keysOffset, file);
    if (file.size() >= nameOffset) found.actuation = part(actuationOffset, file);
    // The release and trigger ids are looked up just when the profile names an actuation file.
    // They follow the name and one byte after it: with a 5-byte name, release is at 32 + 5 + 1 =
    // 38 and trigger at 32 + 5 + 5 = 42.
    if (found.actuation) {
        const std::size_t length = nameLength(file);
        found.release = part(nameOffset + length + 1, file);
        found.trigger = part(nameOffset + length + 5, file);
    }
    return found;
}

// None means that the name field is cut off, whereas a name with nothing printable comes back as
// an empty string. isSound() and isPlain() rely on this difference to accept unnamed profiles.
std::optional<std::string> BragiProfile::name(ByteView file) {
    if (file.size() < nameOffset) return std::nullopt;
    const std::size_t length = nameLength(file);
    // Subtracting from the size, which is at least 32 here, avoids a wrap-around and rejects a
    // declared length that runs past the end.
    if (file.size() - nameOffset < length) return std::nullopt;
    ByteView field = file.subspan(nameOffset, length);
    // The text ends at the first zero byte, even when the declared length goes on.
    const auto zero = std::find(field.begin(), field.end(), 0);
    field = field.first(static_cast<std::size_t>(zero - field.begin()));
    return cleaned(field, nameCharacters, [](char32_t point) { return !isDropped(point); });
}

std::optional<std::string> BragiProfile::serialIn(ByteView file) {
    // The text starts after three leading bytes; the minimum keeps the start inside a shorter
    // file, which then yields no serial.
    const ByteView rest = file.subspan(std::min<std::size_t>(3, file.size()));
    std::string text = cleaned(rest, serialCharacters, [](char32_t point) {
        return (point >= '0' && point <= '9') || (point >= 'A' && point <= 'Z') ||
               (point >= 'a' && point <= 'z');
    });
    if (text.empty()) return std::nullopt;
    return text;
}

// A device without the serial file and one with an empty file both count as having no serial, so
// load() can go on. Bytes that contain no letter or digit are an invalid response instead, and
// other read errors are passed on.
Result<BragiProfile::Serial> BragiProfile::readSerial(const Read& read) {
    const auto bytes = read(serialFile);
    if (!bytes) {
        if (bytes.error() == PeripheralError::notSupported) return Serial{};
        return fail(bytes.error());
    }
    if (bytes->empty()) return Serial{};
    auto text = serialIn(*bytes);
    if (!text) return fail(PeripheralError::invalidResponse);
    return Serial{std::move(text)};
}

std::optional<std::map<std::uint16_t, std::uint32_t>> BragiProfile::propertyValues(ByteView file) {
    const auto entries = FileBytes::listEntries(file, propertyEntry);
    if (!entries) return std::nullopt;
    std::map<std::uint16_t, std::uint32_t> values;
    for (const Bytes& entry : *entries) {
        std::uint32_t value = 0;
        // The value follows the 2-byte id with its lowest byte first: 20 03 00 00 becomes 0x320,
        // which is 800.
        for (std::size_t i = 2; i < entry.size() && i < propertyEntry; ++i)
            value |= static_cast<std::uint32_t>(entry[i]) << (8 * (i - 2));
        values.insert_or_assign(*FileBytes::u16(entry, 0), value);
    }
    return values;
}

// Checks the structure of a whole file, including its exact size where a count gives it. For some
// kinds this is little more than a length test, so a sound file can still hold ids or values that
// mean nothing.
bool BragiProfile::isSound(ByteView bytes, Kind kind) {
    const std::size_t count = FileBytes::listCount(bytes);
    switch (kind) {
        case Kind::list: {
            if (bytes.size() < 4 || count < 1 || count > profileLimit) return false;
            // The size must match the count exactly: two profiles take 4 + 2 * 2 = 8 bytes. Unlike
            // profileFiles(), this test also rejects zero ids at the end.
            if (bytes.size() != 4 + 2 * count) return false;
            for (std::size_t i = 0; i < count; ++i)
                if (FileBytes::u16(bytes, 4 + 2 * i) == 0) return false;
            return true;
        }
        case Kind::profile:
            return name(bytes).has_value();
        case Kind::properties:
            // At least one entry is required here: two entries make 4 + 2 * 6 = 16 bytes. A lights
            // file, in contrast, may have a count of 0 and be just its 4 leading bytes.
            return bytes.size() >= 4 && count >= 1 && bytes.size() == 4 + propertyEntry * count;
        case Kind::lights:
            return bytes.size() >= 4 && bytes.size() == 4 + 4 * count;
        case Kind::effect:
            // The id does not matter for this test, so 0 is passed. A file that light() cannot
            // decode still passes when it is longer than 7 bytes and has bit 2 or 3 of byte 2 set.
            if (light(bytes, 0)) return true;
            return bytes.size() > 7 && (bytes[2] & 0x0C) != 0;
        case Kind::assignments: {
            const auto format = AssignmentFormat::of(bytes);
            if (!format) return false;
            // Adds up the head and the parsed records. A remainder that the parser did not turn
            // into a record makes the sum differ from the file size, so a truncated file fails.
            std::size_t length = 4;
            for (const Assignment& record : assignments(bytes))
                length += record.bytes.size();
            return bytes.size() == length;
        }
        case Kind::keys:
            return bytes.size() >= 3 && bytes.size() <= 257;
        case Kind::action:
            return bytes.size() > 8;
        case Kind::actuation:
            return BragiTravel::isSound(bytes, BragiTravel::Actuation::type, 3);
        case Kind::trigger:
            return BragiTravel::isSound(bytes, BragiTravel::Trigger::type, 5);
    }
    return false;
}

// True for a profile with an intact name field whose listed id fields are zero. The assignments,
// properties, lights and keys fields are left out of the test, so a plain profile may use those
// four.
bool BragiProfile::isPlain(ByteView file) {
    if (!name(file)) return false;
    for (const std::size_t offset :
         {extraOffset, std::size_t{16}, dialOffset, std::size_t{20}, std::size_t{22},
          actuationOffset, std::size_t{26}, std::size_t{28}})
        if (FileBytes::u16(file, offset).value_or(0) != 0) return false;
    return true;
}

// The first two bytes come from the old list and the count is written anew. Two files on an old
// list of at least 2 bytes give 2 + 2 + 4 = 8 bytes, the size isSound() expects.
Bytes BragiProfile::profileList(ByteView old, const std::vector<std::uint16_t>& files) {
    Bytes list(old.begin(),
               old.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, old.size())));
    FileBytes::appendU16(list, static_cast<std::uint16_t>(files.size()));
    for (const std::uint16_t id : files)
        FileBytes::appendU16(list, id);
    return list;
}

// Replaces values in a copy and leaves the layout, the order and the other entries as they are. It
// does not add entries: if one of the ids is absent from the file, the result is none rather than
// a partial edit.
std::optional<Bytes> BragiProfile::propertiesIn(
    const std::map<std::uint16_t, std::uint32_t>& values, ByteView file) {
    const auto entries = FileBytes::listEntries(file, propertyEntry);
    if (!entries) return std::nullopt;
    Bytes rewritten(file.begin(), file.end());
    std::set<std::uint16_t> found;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const std::uint16_t id = *FileBytes::u16((*entries)[i], 0);
        const auto value = values.find(id);
        // An id that occurs twice is rewritten in both places, so propertyValues(), where the
        // later entry wins, reads back the new value.
        if (value == values.end()) continue;
        found.insert(id);
        const Bytes encoded = Bragi::bytes(value->second);
        // The target skips the 4-byte file head, the earlier entries and the 2-byte id: the value
        // of entry 1 starts at 4 + 6 + 2 = 12.
        std::copy(encoded.begin(), encoded.end(),
                  rewritten.begin() + static_cast<std::ptrdiff_t>(4 + i * propertyEntry + 2));
    }
    if (found.size() != values.size()) return std::nullopt;
    return rewritten;
}

// The caller's bytes stay unchanged; the edit is made in the returned copy.
Bytes BragiProfile::linking(std::uint16_t id, std::size_t offset, ByteView file) {
    Bytes linked(file.begin(), file.end());
    FileBytes::putU16(linked, offset, id);
    return linked;
}

std::optional<Bytes> BragiProfile::renaming(ByteView file, const std::string& newName) {
    if (file.size() < nameOffset) return std::nullopt;
    const std::size_t length = nameLength(file);
    // At least one byte must follow the old name, because the tail after it is carried over. The
    // limit applies to UTF-8 bytes, not to characters.
    if (nameOffset + length >= file.size() || newName.size() > nameBytesLimit) return std::nullopt;
    Bytes renamed(file.begin(), file.begin() + nameLengthOffset);
    FileBytes::appendU16(renamed, static_cast<std::uint16_t>(newName.size()));
    renamed.insert(renamed.end(), newName.begin(), newName.end());
    // The tail holds the release and trigger ids, which are found relative to the name length.
    // Moving it along with the name keeps them readable: a name growing from 5 to 8 bytes shifts
    // the release id from 38 to 41.
    renamed.insert(renamed.end(), file.begin() + static_cast<std::ptrdiff_t>(nameOffset + length),
                   file.end());
    return renamed;
}

std::optional<BragiProfile::Stages> BragiProfile::stages() const {
    Stages found;
    for (const std::uint16_t id : stageProperties) {
        const auto value = properties.find(id);
        // A device with fewer of these properties gets no stages at all, so a result has exactly
        // five values, in stage order.
        if (value == properties.end()) return std::nullopt;
        found.values.push_back(static_cast<int>(value->second));
    }
    const auto mask = properties.find(stageMaskProperty);
    if (mask == properties.end()) return std::nullopt;
    found.mask = Bragi::StageMask{mask->second == 0 ? allStages : mask->second};
    return found;
}

std::optional<Bytes> BragiProfile::soundTravel(std::optional<std::uint16_t> Parts::*file,
                                               Kind kind) const {
    // A default-constructed profile has index 0 but no parts, so the index has to be checked
    // before use.
    if (index < 0 || static_cast<std::size_t>(index) >= parts.size()) return std::nullopt;
    const auto id = parts[static_cast<std::size_t>(index)].*file;
    if (!id) return std::nullopt;
    const auto bytes = travel.find(*id);
    // load() leaves out files that fail isSound(), so a missing entry is an ordinary case. The
    // check is repeated because the map is a public field that can be filled in other ways.
    if (bytes == travel.end() || !isSound(bytes->second, kind)) return std::nullopt;
    return bytes->second;
}

std::optional<BragiTravel::Actuation> BragiProfile::actuation() const {
    auto bytes = soundTravel(&Parts::actuation, Kind::actuation);
    if (!bytes) return std::nullopt;
    return BragiTravel::Actuation(std::move(*bytes));
}

std::optional<BragiTravel::Trigger> BragiProfile::trigger() const {
    auto bytes = soundTravel(&Parts::trigger, Kind::trigger);
    if (!bytes) return std::nullopt;
    return BragiTravel::Trigger(std::move(*bytes));
}

// Reads files one after another and gives up at the first failed read, so a snapshot is never
// returned half filled. Content that does not decode is milder: it leaves the matching field
// empty.
Result<std::optional<BragiProfile>> BragiProfile::load(int active, int slots, const Read& read) {
    const auto list = read(listFile);
    if (!list) return fail(list.error());
    BragiProfile profile;
    profile.files = profileFiles(*list);
    // Has to come before the first use of the active position as an index into the list.
    if (profile.files.empty() || profile.files.size() > profileLimit || active < 0 ||
        static_cast<std::size_t>(active) >= profile.files.size())
        return std::optional<BragiProfile>{};
    profile.index = active;
    const auto activeFile = read(profile.files[static_cast<std::size_t>(active)]);
    if (!activeFile) return fail(activeFile.error());

    profile.propertiesFile = part(propertiesOffset, *activeFile);
    if (profile.propertiesFile) {
        const auto file = read(*profile.propertiesFile);
        if (!file) return fail(file.error());
        // A properties file that does not parse leaves the map empty, and stages() then gives
        // none.
        profile.properties =
            propertyValues(*file).value_or(std::map<std::uint16_t, std::uint32_t>{});
    }

    profile.lightsFile = part(lightsOffset, *activeFile);
    if (profile.lightsFile) {
        const auto lights = read(*profile.lightsFile);
        if (!lights) return fail(lights.error());
        for (const std::uint16_t id : effectFiles(*lights)) {
            const auto effectFile = read(id);
            if (!effectFile) return fail(effectFile.error());
            auto decoded = light(*effectFile, id);
            // Effects that cannot be decoded or that light no LED are left out, so this list can
            // be shorter than the list of ids in the lights file.
            if (decoded && !decoded->leds.empty()) profile.lights.push_back(std::move(*decoded));
        }
    }

    for (std::size_t i = 0; i < profile.files.size(); ++i) {
        // The parts must line up with the file list, since both are indexed by profile position.
        // The active profile is therefore added at its own place, from the bytes already read.
        if (i == static_cast<std::size_t>(active)) {
            profile.parts.push_back(partsOf(*activeFile));
            continue;
        }
        const auto file = read(profile.files[i]);
        if (!file) return fail(file.error());
        profile.parts.push_back(partsOf(*file));
    }

    auto inputs = inputsIn(*activeFile, slots, read);
    if (!inputs) return fail(inputs.error());
    profile.inputs = std::move(*inputs);

    auto serial = readSerial(read);
    if (!serial) return fail(serial.error());
    profile.serial = std::move(*serial);

    // Needs the parts gathered above. An unsound travel file is skipped without an error, and
    // actuation() or trigger() then reports none.
    for (const auto& [id, kind] : profile.parts[static_cast<std::size_t>(active)].travel()) {
        auto bytes = read(id);
        if (!bytes) return fail(bytes.error());
        if (isSound(*bytes, kind)) profile.travel.insert_or_assign(id, std::move(*bytes));
    }
    return std::optional<BragiProfile>(std::move(profile));
}

// Reads three files at most, where load() would read the whole profile. A failed read is an error,
// while an absent profile, properties file or stage property gives none.
Result<std::optional<BragiProfile::Stages>> BragiProfile::stagesAt(std::size_t position,
                                                                   const Read& read) {
    const auto list = read(listFile);
    if (!list) return fail(list.error());
    const auto profiles = profileFiles(*list);
    if (position >= profiles.size()) return std::optional<Stages>{};
    const auto file = read(profiles[position]);
    if (!file) return fail(file.error());
    const auto id = part(propertiesOffset, *file);
    if (!id) return std::optional<Stages>{};
    const auto properties = read(*id);
    if (!properties) return fail(properties.error());
    // A temporary profile that carries just the properties, so that the stage and mask rules stay
    // in stages().
    BragiProfile profile;
    profile.properties =
        propertyValues(*properties).value_or(std::map<std::uint16_t, std::uint32_t>{});
    return profile.stages();
}

// Counts references so that a caller can tell whether a file is still needed. An uncounted
// reference would make a file in use look free, which is why unknown formats end in notSupported
// instead of being skipped.
Result<BragiProfile::Uses> BragiProfile::uses(const Read& read) {
    Uses found;
    found.fixed.insert(listFile);
    found.fixed.insert(Bragi::toolFiles.begin(), Bragi::toolFiles.end());
    const auto list = read(listFile);
    if (!list) return fail(list.error());
    const auto profiles = profileFiles(*list);
    if (profiles.empty()) return fail(PeripheralError::notSupported);

    for (const std::uint16_t profileId : profiles) {
        const auto file = read(profileId);
        if (!file) return fail(file.error());
        std::vector<std::uint16_t> gathered{profileId};
        // Takes the twelve id fields from 6 to 28, whatever they refer to. Zero ids are gathered
        // too and filtered out when counting.
        for (std::size_t offset = 6; offset <= 28; offset += 2)
            if (const auto id = FileBytes::u16(*file, offset)) gathered.push_back(*id);
        if (file->size() >= nameOffset) {
            // The same place behind the name that partsOf() uses: with a 5-byte name the four
            // fields are at 38, 40, 42 and 44, where 38 is the release id and 42 the trigger id.
            // Fields past the end of the file are skipped.
            const std::size_t after = nameOffset + nameLength(*file) + 1;
            std::size_t present = 0;
            std::uint16_t fourth = 0;
            for (std::size_t field = 0; field < 4; ++field) {
                const auto id = FileBytes::u16(*file, after + 2 * field);
                if (!id) continue;
                gathered.push_back(*id);
                ++present;
                if (field == 3) fourth = *id;
            }
            // A nonzero fourth field is a link that this code does not follow, so the device is
            // refused.
            if (present == 4 && fourth != 0) return fail(PeripheralError::notSupported);
        }
        // The id of the assignments file itself was gathered above; this step adds the action
        // files its records name. An empty file has none and is accepted, but a filled one must
        // have a known format.
        if (const auto id = part(assignmentsOffset, *file)) {
            const auto assignmentsFile = read(*id);
            if (!assignmentsFile) return fail(assignmentsFile.error());
            if (!assignmentsFile->empty() && !AssignmentFormat::of(*assignmentsFile))
                return fail(PeripheralError::notSupported);
            for (const Assignment& record : assignments(*assignmentsFile))
                if (record.action) gathered.push_back(*record.action);
        }
        if (const auto id = part(extraOffset, *file)) {
            const auto extra = read(*id);
            if (!extra) return fail(extra.error());
            // The id occupies bytes 9 and 10, hence the minimum of 11 bytes.
            if (extra->size() >= 11) gathered.push_back(*FileBytes::u16(*extra, 9));
        }
        if (const auto id = part(lightsOffset, *file)) {
            const auto lights = read(*id);
            if (!lights) return fail(lights.error());
            for (const std::uint16_t effectId : effectFiles(*lights))
                gathered.push_back(effectId);
        }
        if (const auto id = part(dialOffset, *file); id && file->size() >= 20) {
            const auto dial = read(*id);
            if (!dial) return fail(dial.error());
            for (const std::uint16_t listed : dialFiles(*dial))
                gathered.push_back(listed);
        }
        // Repeated ids add up within a profile: 5, 9, 9, 0 becomes one use of 5 and two of 9.
        std::map<std::uint16_t, int> counts;
        for (const std::uint16_t id : gathered)
            if (id != 0) ++counts[id];
        found.profiles.push_back(std::move(counts));
    }

    // Any content in this file turns the whole result into notSupported, even after the profiles
    // were read without trouble.
    const auto foreign = read(foreignFile);
    if (!foreign) return fail(foreign.error());
    if (!foreign->empty()) return fail(PeripheralError::notSupported);
    return found;
}

}  // namespace cobaltine::corsair
