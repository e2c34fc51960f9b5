/*
 * Builds the 32-byte requests, decides whether a reply answers one, and translates 16-bit keycodes
 * to input actions and back. Each builder pads its bytes with zeros and sets how many leading
 * bytes the reply must echo; yieldsData later compares just those. action and code share the
 * tables and layer bases below, so a change there alters both directions at once. Both must be
 * given the same `named` list, since a named code is only a position in it.
 */
#include "via_device/Via.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "peripherals/RawValue.h"

namespace cobaltine::via {

namespace {

Bytes padded(Bytes bytes) {
    bytes.resize(Via::reportLength, 0);
    return bytes;
}

std::uint8_t low(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// media reads the table from byte to usage, code from usage to byte. No byte or usage occurs
// twice, so the two directions agree.
struct MediaByte {
    std::uint8_t byte;
    std::uint16_t usage;
};

// Keycode byte to consumer usage.
constexpr std::array viaMediaBytes{
    MediaByte{0xA8, 0xE2}, MediaByte{0xA9, 0xE9}, MediaByte{0xAA, 0xEA},
    MediaByte{0xAB, 0xB5}, MediaByte{0xAC, 0xB6}, MediaByte{0xAD, 0xB7},
    MediaByte{0xAE, 0xCD}, MediaByte{0xBD, 0x6F}, MediaByte{0xBE, 0x70},
};

struct SystemByte {
    std::uint8_t byte;
    SystemControl control;
};

constexpr std::array viaSystemBytes{
    SystemByte{0xA5, SystemControl::powerDown},
    SystemByte{0xA6, SystemControl::sleep},
    SystemByte{0xA7, SystemControl::wakeUp},
};

// The three layer bases have their low five bits clear, which leaves room for layers 0 to 31.
constexpr std::uint16_t layerToggleBase = 0x5260;
constexpr std::uint16_t layerHoldBase = 0x5220;
constexpr std::uint16_t layerSwitchBase = 0x5200;
constexpr std::uint16_t namedBase = 0x7E00;

// Bits 8-11 of a code hold Control, Shift, Option, Command; bit 12 makes them the right-hand
// keys, which the action's modifier byte keeps in its high four bits.
std::uint8_t decodedModifiers(std::uint16_t code) {
    // For 0x1204 the four bits are 0x2 and bit 12 is set, so the result is 0x20; for 0x0204 it is
    // 0x02.
    const auto four = static_cast<std::uint8_t>((code >> 8) & 0x0F);
    return (code & 0x1000) != 0 ? static_cast<std::uint8_t>(four << 4) : four;
}

// The code's bits 8-12 for a modifier byte; none when it mixes left and right keys.
std::optional<std::uint16_t> encodedModifiers(std::uint8_t modifiers) {
    if (modifiers < 0x10) return static_cast<std::uint16_t>(modifiers << 8);
    // 0x20 becomes 0x1200, the reverse of decodedModifiers. One side bit serves all four
    // modifiers, so a mix such as 0x21 has no code.
    if ((modifiers & 0x0F) == 0) return static_cast<std::uint16_t>((0x10 | modifiers >> 4) << 8);
    return std::nullopt;
}

std::optional<std::uint16_t> layerCode(std::uint16_t base, int layer) {
    // A larger layer would spill into the base: 0x5200 | 32 is 0x5220, the hold code of layer 0.
    if (layer < 0 || layer > 31) return std::nullopt;
    return static_cast<std::uint16_t>(base | layer);
}

}  // namespace

const ReportFormat& Via::format() {
    static const ReportFormat format = [] {
        std::vector<Bytes> prefixes;
        for (const Order order : allCases<Order>())
            prefixes.push_back(Bytes{std::to_underlying(order)});
        // 0xFF is no Order value, but it begins the reply to a command the firmware does not
        // handle, so it is added separately.
        prefixes.push_back(Bytes{0xFF});
        return ReportFormat(reportLength, {reportLength}, {}, std::move(prefixes));
    }();
    return format;
}

const ReportFormat& Via::genericFormat() {
    static const ReportFormat format(reportLength, {reportLength}, {},
                                     {Bytes{0x01}, Bytes{0x11}, Bytes{0x12}, Bytes{0xFF}});
    return format;
}

std::optional<Via::Order> Via::order(std::uint8_t byte) {
    return fromRawValue<Order>(byte);
}

Via::Request Via::Request::setting(Setting setting, ByteView payload) {
    Bytes bytes{std::to_underlying(Order::settings), std::to_underlying(setting)};
    // A request holds 30 bytes after the command and sub-command.
    bytes.insert(bytes.end(), payload.begin(),
                 payload.begin() + static_cast<std::ptrdiff_t>(
                                       std::min<std::size_t>(payload.size(), reportLength - 2)));
    return {padded(std::move(bytes)), 2};
}

Via::Request Via::Request::key(int layer, int slot) {
    // Slot 40 becomes row 2, column 4 (40 / 18 and 40 % 18).
    return {padded({std::to_underlying(Order::getKey), low(layer), low(slot / columns),
                    low(slot % columns)}),
            4};
}

Via::Request Via::Request::setKey(int layer, int slot, std::uint16_t code) {
    // The code lies after the four echoed bytes, so the reply rule does not compare it.
    return {padded({std::to_underlying(Order::setKey), low(layer), low(slot / columns),
                    low(slot % columns), low(code >> 8), low(code)}),
            4};
}

Via::Request Via::Request::keys(int offset, int count) {
    // Offset 288, the start of layer 1, is sent as 0x01 0x20. The reply repeats four bytes, which
    // leaves at most 28 of its 32 for keymap data.
    return {padded({std::to_underlying(Order::getKeys), low(offset >> 8), low(offset), low(count)}),
            4};
}

Via::Request Via::Request::command(Order order) {
    return {padded({std::to_underlying(order)}), 1};
}

bool Via::yieldsData(const Request& request, ByteView reply) {
    if (reply.empty() || reply[0] == 0xFF) return false;
    const auto echo = static_cast<std::size_t>(request.echoLength);
    // The length test must come first: std::equal reads echoLength bytes from the reply without
    // checking where it ends.
    if (reply.size() < echo ||
        !std::equal(request.bytes.begin(), request.bytes.begin() + request.echoLength,
                    reply.begin()))
        return false;
    return true;
}

bool Via::Code::isKey(std::uint8_t usage) {
    return (usage >= 0x04 && usage <= 0xA4) || (usage >= 0xE0 && usage <= 0xE7);
}

std::optional<std::uint16_t> Via::Code::media(std::uint8_t byte) {
    for (const MediaByte& entry : viaMediaBytes)
        if (entry.byte == byte) return entry.usage;
    return std::nullopt;
}

std::optional<SystemControl> Via::Code::system(std::uint8_t byte) {
    for (const SystemByte& entry : viaSystemBytes)
        if (entry.byte == byte) return entry.control;
    return std::nullopt;
}

InputAction Via::Code::action(std::uint16_t code,
                              const std::vector<std::optional<KeyFunction>>& named) {
    if (code == 0x0000) return InputAction::disabled();
    if (code == 0x0001) return InputAction::transparent();
    const auto high = static_cast<std::uint8_t>(code >> 8);
    const auto byte = static_cast<std::uint8_t>(code & 0xFF);
    if (high == 0) {
        // The order of these three tests does not matter: the media and system bytes lie between
        // 0xA5 and 0xBE, in the gap between isKey's two ranges.
        if (isKey(byte)) return InputAction::key(0, byte);
        if (const auto usage = media(byte)) return InputAction::media(*usage);
        if (const auto control = system(byte)) return InputAction::systemControl(*control);
    } else if (high <= 0x1F && isKey(byte)) {
        return InputAction::key(decodedModifiers(code), byte);
    } else if (high >= 0x21 && high <= 0x3F && isKey(byte)) {
        // 0x2204 is a hold-tap of usage 0x04 with modifier 0x02. High byte 0x20 is left out, as it
        // names no modifier.
        return InputAction::holdTap(decodedModifiers(code), byte);
    }
    // The mask drops the five layer bits: 0x5263 & 0xFFE0 is 0x5260, so that code toggles layer 3.
    if ((code & 0xFFE0) == layerToggleBase) return InputAction::layerToggle(code - layerToggleBase);
    if ((code & 0xFFE0) == layerHoldBase) return InputAction::layerHold(code - layerHoldBase);
    if ((code & 0xFFE0) == layerSwitchBase) return InputAction::layerSwitch(code - layerSwitchBase);
    if (code >= namedBase) {
        const std::size_t index = code - namedBase;
        // An index past the list, or an empty entry, falls through to the vendor action.
        if (index < named.size() && named[index]) return InputAction::named(*named[index]);
    }
    // Keeps both bytes of a code that no rule above matched, so it can still be shown.
    return InputAction::vendor(fmt::format("{:X}", code), Bytes{high, byte});
}

std::optional<std::uint16_t> Via::Code::code(const InputAction& action,
                                             const std::vector<std::optional<KeyFunction>>& named) {
    using Kind = InputAction::Kind;
    switch (action.kind()) {
        case Kind::disabled:
            return 0x0000;
        case Kind::transparent:
            return 0x0001;
        case Kind::key: {
            const auto stroke = action.parameter<InputAction::Keystroke>();
            if (!stroke || !isKey(stroke->usage)) return std::nullopt;
            const auto modifiers = encodedModifiers(stroke->modifiers);
            if (!modifiers) return std::nullopt;
            return static_cast<std::uint16_t>(*modifiers | stroke->usage);
        }
        case Kind::holdTap: {
            const auto stroke = action.parameter<InputAction::Keystroke>();
            // Without a modifier the code would be 0x20xx, which action() does not read as a
            // hold-tap.
            if (!stroke || !isKey(stroke->usage) || stroke->modifiers == 0) return std::nullopt;
            const auto modifiers = encodedModifiers(stroke->modifiers);
            if (!modifiers) return std::nullopt;
            return static_cast<std::uint16_t>(0x2000 | *modifiers | stroke->usage);
        }
        case Kind::media: {
            const auto usage = action.parameter<std::uint16_t>();
            for (const MediaByte& entry : viaMediaBytes)
                if (usage && entry.usage == *usage) return entry.byte;
            return std::nullopt;
        }
        case Kind::systemControl: {
            const auto control = action.parameter<SystemControl>();
            for (const SystemByte& entry : viaSystemBytes)
                if (control && entry.control == *control) return entry.byte;
            return std::nullopt;
        }
        case Kind::layerHold:
            // A missing layer becomes -1, which layerCode refuses.
            return layerCode(layerHoldBase, action.parameter<int>().value_or(-1));
        case Kind::layerToggle:
            return layerCode(layerToggleBase, action.parameter<int>().value_or(-1));
        case Kind::layerSwitch:
            return layerCode(layerSwitchBase, action.parameter<int>().value_or(-1));
        case Kind::named: {
            const auto function = action.parameter<KeyFunction>();
            // Entry 2 gives 0x7E02. If a function stands in the list twice, the lowest index wins;
            // empty entries never match.
            for (std::size_t i = 0; function && i < named.size(); ++i)
                if (named[i] == *function) return static_cast<std::uint16_t>(namedBase + i);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace cobaltine::via
