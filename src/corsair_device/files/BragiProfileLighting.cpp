// The lighting files of a profile: the lights file (a list of effect files), the effect files,
// the dial file, and the repainting of LEDs.
#include <algorithm>

#include "corsair_device/files/BragiProfile.h"
#include "corsair_device/files/CorsairLighting.h"
#include "corsair_device/files/FileBytes.h"

namespace cobaltine::corsair {

namespace bragi_lighting_file {

// Two leading bytes, then the two-byte id of the effect file at offset 2.
constexpr std::size_t lightsEntry = 4;
// If either of these bits is set in the flags byte, light() refuses the file, and relight then
// leaves its entry alone.
constexpr std::uint8_t undecodedFlags = 0x0C;
// Speeds 0 to 2 are stored as 3 to 5; light() subtracts this and head() adds it.
constexpr int speedBase = 3;
constexpr int shapeSpeeds = 3;
// Byte 5 of a group header counts the entries that follow, and each entry holds its file id in its
// last two bytes.
constexpr std::size_t dialHeader = 6;
constexpr std::size_t dialEntry = 6;
// The first two bytes of a lights entry this system creates.
constexpr std::uint16_t createdEntryHead = 0x0008;

std::optional<LightEffect::Kind> kindOf(std::uint16_t type) {
    const auto row = CorsairLighting::row(type);
    if (!row) return std::nullopt;
    return row->kind;
}

}  // namespace bragi_lighting_file

using namespace bragi_lighting_file;

// Row order matters, because shape() takes the first admitted row of a kind. In the row for 0x0065
// the direction byte is 4 forward and 5 reversed, or 1 and 2 for the vertical axis.
const std::vector<BragiProfile::Shape>& BragiProfile::shapes() {
    using Axis = Shape::Axis;
    static const std::vector<Shape> table{
        {0x207E, 1, false, 0, std::nullopt, std::nullopt, 1, {}},
        {0x0065, 0, true, 4, 5, Axis{1, 2}, 1, {}},
        {0xA402, 0, true, 0, std::nullopt, std::nullopt, 2, {}},
        {0xAD4F, 2, true, 0, std::nullopt, std::nullopt, 1, {}},
        {0xA5FA, 2, true, 0, std::nullopt, std::nullopt, 1, {}},
        {0x0022, 0, true, 0, std::nullopt, std::nullopt, 3, {RGB{255, 255, 255}}},
        {0xAB87, 0, true, 6, 7, std::nullopt, 0, {}},
        {0x7BFF, 0, true, 4, 5, Axis{1, 2}, 2, {}},
        {0xB94C, 0, true, 4, 5, Axis{1, 2}, 0, {}},
        {0xB1F9, 0, true, 0, std::nullopt, std::nullopt, 2, {}},
        {0x09A2, 0, true, 0, std::nullopt, std::nullopt, 2, {}},
    };
    return table;
}

// Decodes type (2 bytes), flags, speed, direction, an ignored byte, the color count, 4-byte
// colors, the LED count and the LEDs. The length must match exactly: 2 colors and 3 LEDs put the
// LED count at offset 15 and need 19 bytes.
std::optional<BragiProfile::Light> BragiProfile::light(ByteView bytes, std::uint16_t id) {
    if (bytes.size() < 8 || (bytes[2] & undecodedFlags) != 0) return std::nullopt;
    const std::size_t colorCount = bytes[6];
    // Ensures that the LED count byte exists before it is read, since the color count comes from
    // the file.
    if (4 * colorCount + 7 >= bytes.size()) return std::nullopt;
    const std::size_t ledCount = bytes[7 + 4 * colorCount];
    if (bytes.size() != 8 + 4 * colorCount + ledCount) return std::nullopt;

    Light decoded;
    decoded.file = id;
    decoded.type = *FileBytes::u16(bytes, 0);
    for (std::size_t i = 0; i < ledCount; ++i)
        decoded.leds.push_back(bytes[8 + 4 * colorCount + i]);
    const auto kind = kindOf(decoded.type);
    // A type without a known kind still returns its LEDs, with no effect set. That is enough for
    // relight to take LEDs away from it.
    if (!kind) return decoded;

    LightEffect effect(*kind);
    for (std::size_t i = 0; i < colorCount; ++i) {
        const std::size_t record = 7 + 4 * i;
        // Each color is a leading byte followed by blue, green and red, hence the descending
        // indexes. The leading byte is not kept; head() writes it as 0xFF.
        effect.colors.push_back(RGB{bytes[record + 3], bytes[record + 2], bytes[record + 1]});
    }
    // A stored 4 becomes speed 1. Values outside 3 to 5 leave the speed unset.
    if (bytes[3] >= speedBase && bytes[3] < speedBase + shapeSpeeds)
        effect.speed = bytes[3] - speedBase;
    const auto& table = shapes();
    const auto shape = std::find_if(table.begin(), table.end(),
                                    [&](const Shape& s) { return s.type == decoded.type; });
    if (shape != table.end()) {
        const std::uint8_t direction = bytes[4];
        if (!shape->vertical) {
            effect.isReversed = shape->reversed && direction == *shape->reversed;
        } else {
            // With a vertical axis there are two reversed codes. For 0x0065, 5 is reversed, 1 is
            // vertical, 2 is both and 4 is neither.
            effect.isReversed = (shape->reversed && direction == *shape->reversed) ||
                                direction == shape->vertical->reversed;
            effect.isVertical =
                direction == shape->vertical->forward || direction == shape->vertical->reversed;
        }
        // Fixed colors are not the user's choice, and head() expects none for such a shape.
        // Clearing them here lets a decoded effect be encoded again.
        if (!shape->fixed.empty() && effect.colors == shape->fixed && bytes[2] == shape->flags)
            effect.colors.clear();
    }
    decoded.effect = std::move(effect);
    return decoded;
}

// Several types can share a kind; the admitted set decides which of them may be used.
std::optional<BragiProfile::Shape> BragiProfile::shape(LightEffect::Kind kind,
                                                       const std::set<int>& admitted) {
    for (const Shape& candidate : shapes())
        if (kindOf(candidate.type) == kind && CorsairLighting::admits(candidate.type, admitted))
            return candidate;
    return std::nullopt;
}

// Offers the kinds that have an admitted shape, in enum order, and draws their limits from the
// same row that head() checks. Direction choices also require isDirected.
std::vector<EffectOption> BragiProfile::options(const std::set<int>& admitted, bool isDirected) {
    std::vector<EffectOption> offered;
    for (const auto& named : EnumNames<LightEffect::Kind>::cases) {
        const auto found = shape(named.value, admitted);
        if (!found) continue;
        std::vector<EffectPalette> palettes;
        if (found->colors >= 1) palettes.push_back(EffectPalette::colors(found->colors));
        std::vector<EffectSpeed> speeds;
        if (found->hasSpeed) speeds = EffectSpeed::scale(shapeSpeeds, EffectPace::speed);
        offered.emplace_back(named.value, std::move(palettes), std::move(speeds), 1,
                             EffectPace::speed, isDirected && found->reversed.has_value(),
                             isDirected && found->vertical.has_value());
    }
    return offered;
}

// Builds everything before the LED count. An effect that doesn't fit its shape is refused and not
// adjusted: the number of colors must match exactly, and a speed must be present if the shape has
// one and absent if not.
std::optional<Bytes> BragiProfile::head(const LightEffect& effect, const std::set<int>& admitted) {
    const auto found = shape(effect.kind, admitted);
    if (!found) return std::nullopt;
    if (static_cast<int>(effect.colors.size()) != found->colors) return std::nullopt;
    if (effect.isReversed && !found->reversed) return std::nullopt;
    if (effect.isVertical && !found->vertical) return std::nullopt;
    if (effect.speed.has_value() != found->hasSpeed) return std::nullopt;
    if (effect.speed && (*effect.speed < 0 || *effect.speed >= shapeSpeeds)) return std::nullopt;

    // A shape with fixed colors takes zero from the caller but writes its own, so 0x0022 is stored
    // with one white color.
    const std::vector<RGB>& colors = found->fixed.empty() ? effect.colors : found->fixed;
    const std::size_t written = std::min<std::size_t>(colors.size(), 255);
    std::uint8_t direction = found->direction;
    // Vertical is tested first because it has its own pair of codes. The checks above guarantee
    // that the optionals read here are set.
    if (effect.isVertical)
        direction = effect.isReversed ? found->vertical->reversed : found->vertical->forward;
    else if (effect.isReversed)
        direction = *found->reversed;

    Bytes bytes;
    FileBytes::appendU16(bytes, found->type);
    bytes.push_back(found->flags);
    bytes.push_back(effect.speed ? static_cast<std::uint8_t>(*effect.speed + speedBase) : 0);
    bytes.push_back(direction);
    bytes.push_back(0);
    bytes.push_back(static_cast<std::uint8_t>(written));
    for (std::size_t i = 0; i < written; ++i)
        bytes.insert(bytes.end(), {0xFF, colors[i].blue, colors[i].green, colors[i].red});
    return bytes;
}

// Makes a complete effect file in one of two ways: from a new effect, or, without one, from the
// head of the old file with a different LED list. If an effect is given but refused, the old head
// is not used as a substitute.
std::optional<Bytes> BragiProfile::effect(const std::optional<LightEffect>& effect,
                                          const std::vector<int>& leds, std::optional<ByteView> old,
                                          const std::set<int>& admitted) {
    std::optional<Bytes> head;
    // Decoding serves purely as validation here, so the id of 0 doesn't matter. It proves that the
    // color count at offset 6 fits the file before the head is cut.
    if (old && light(*old, 0)) {
        const std::size_t headSize = 7 + 4 * static_cast<std::size_t>((*old)[6]);
        head = Bytes(old->begin(), old->begin() + static_cast<std::ptrdiff_t>(headSize));
    }
    if (effect) head = BragiProfile::head(*effect, admitted);
    if (!head || leds.empty() || leds.size() > 255) return std::nullopt;
    // The LED count and each LED number are stored in one byte, so larger values would be silently
    // cut by the casts.
    if (std::any_of(leds.begin(), leds.end(), [](int led) { return led < 0 || led > 255; }))
        return std::nullopt;
    Bytes file = std::move(*head);
    file.push_back(static_cast<std::uint8_t>(leds.size()));
    for (const int led : leds)
        file.push_back(static_cast<std::uint8_t>(led));
    return file;
}

std::vector<std::uint16_t> BragiProfile::effectFiles(ByteView lightsFile) {
    const auto entries = FileBytes::listEntries(lightsFile, lightsEntry);
    if (!entries) return {};
    std::vector<std::uint16_t> ids;
    for (const Bytes& entry : *entries)
        ids.push_back(*FileBytes::u16(entry, 2));
    return ids;
}

// Positions of the ids that effectFiles returns, in the same order. The list head takes 4 bytes
// and the id sits 2 into an entry, giving 6, 10, 14 and so on.
std::vector<std::size_t> BragiProfile::effectOffsets(ByteView lightsFile) {
    const auto entries = FileBytes::listEntries(lightsFile, lightsEntry);
    if (!entries) return {};
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < entries->size(); ++i)
        offsets.push_back(6 + lightsEntry * i);
    return offsets;
}

// Collects ids group by group, starting after a 4-byte head with the group count at offset 2. A
// truncated file gives the ids found up to that point.
std::vector<std::uint16_t> BragiProfile::dialFiles(ByteView dialFile) {
    std::vector<std::uint16_t> ids;
    const std::size_t groups = FileBytes::u16(dialFile, 2).value_or(0);
    std::size_t at = 4;
    for (std::size_t group = 0; group < groups; ++group) {
        if (dialFile.size() < at || dialFile.size() - at < dialHeader) break;
        const std::size_t entries = dialFile[at + 5];
        at += dialHeader;
        // The position advances even for entries past the end, so the header check stops the next
        // group. A first group with 2 entries has ids at 14 and 20, and the next group starts at
        // 22.
        for (std::size_t i = 0; i < entries; ++i, at += dialEntry)
            if (dialFile.size() >= at && dialFile.size() - at >= dialEntry)
                ids.push_back(*FileBytes::u16(dialFile, at + 4));
    }
    return ids;
}

// Plans the painting of some LEDs without writing anything: the painted LEDs are taken from the
// existing effects, and the result says which files to rewrite, drop or create. Nullopt means that
// no plan could be made.
std::optional<BragiProfile::Relight> BragiProfile::relight(
    const LightEffect& paint, const std::vector<int>& leds, ByteView lights,
    const std::map<std::uint16_t, Bytes>& effects, const std::set<int>& admitted) {
    std::optional<Bytes> fresh;
    const bool isOff = paint.kind == LightEffect::Kind::off;
    if (isOff) {
        // Off is done by removing LEDs, so no file is made for it, and an off effect carrying
        // other settings is refused.
        if (paint != LightEffect(LightEffect::Kind::off)) return std::nullopt;
    } else {
        std::vector<int> sorted = leds;
        std::sort(sorted.begin(), sorted.end());
        fresh = effect(paint, sorted, std::nullopt, admitted);
        if (!fresh) return std::nullopt;
    }
    const auto entries = FileBytes::listEntries(lights, lightsEntry);
    if (!entries) return std::nullopt;

    Relight outcome;
    outcome.listHead = Bytes(lights.begin(), lights.begin() + 2);
    bool reused = false;
    for (const Bytes& entry : *entries) {
        const std::uint16_t id = *FileBytes::u16(entry, 2);
        const auto old = effects.find(id);
        const auto decoded = old == effects.end() ? std::nullopt : light(old->second, id);
        // An effect file that is absent from the map or can't be decoded keeps its list entry
        // untouched, even if it may cover painted LEDs.
        if (!decoded) {
            outcome.entries.push_back(entry);
            continue;
        }
        std::vector<int> remaining;
        for (const int led : decoded->leds)
            if (std::find(leds.begin(), leds.end(), led) == leds.end()) remaining.push_back(led);
        // The effect keeps some LEDs, so its entry stays. Painting 2 and 3 over an effect on 1, 2
        // and 3 rewrites that file for LED 1; with no overlap the file is not rewritten.
        if (!remaining.empty()) {
            outcome.entries.push_back(entry);
            if (remaining.size() != decoded->leds.size()) {
                // Passing no effect copies the old head byte for byte, so this also works for
                // types whose kind is unknown.
                auto rebuilt = effect(std::nullopt, remaining, ByteView(old->second), admitted);
                if (!rebuilt) return std::nullopt;
                outcome.rewritten.insert_or_assign(id, std::move(*rebuilt));
            }
        } else if (!isOff && !reused) {
            // The first effect left without LEDs gives its file and list position to the new
            // paint, which avoids creating a file. An effect that had no LEDs to begin with
            // qualifies too.
            outcome.entries.push_back(entry);
            outcome.rewritten.insert_or_assign(id, *fresh);
            reused = true;
        } else {
            // Reached when painting off, or once another file has taken the new paint. The entry
            // disappears from the list and the id is reported as dropped.
            outcome.dropped.push_back(id);
        }
    }
    // No file could be reused, so the caller gets the contents for a new one, whose id then goes
    // to list(). For off this stays empty.
    if (!reused) outcome.freshEffect = std::move(fresh);
    return outcome;
}

// Writes the lights file from the kept entries, putting a newly created effect first. Two kept
// entries and a fresh id give a count of 3 and a file of 16 bytes.
Bytes BragiProfile::Relight::list(std::optional<std::uint16_t> fresh) const {
    Bytes file = listHead;
    const std::size_t count = entries.size() + (fresh ? 1 : 0);
    FileBytes::appendU16(file, static_cast<std::uint16_t>(count));
    if (fresh) {
        FileBytes::appendU16(file, createdEntryHead);
        FileBytes::appendU16(file, *fresh);
    }
    for (const Bytes& entry : entries)
        file.insert(file.end(), entry.begin(), entry.end());
    return file;
}

}  // namespace cobaltine::corsair
