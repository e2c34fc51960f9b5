/*
 * Translates button actions to and from 7-byte blocks and decides which action may go on which
 * button. Reading runs through fromBlock: candidate picks an action from the leading bytes,
 * block() encodes it again, and only an exact match is kept. candidate can therefore ignore bytes
 * it does not check, but its cases and those of block() must be changed together, or blocks that
 * were recognised turn into unknown. Building an action checks little; isAssignable applies the
 * limits on payload and button id.
 */
#include "razer_protocol/ButtonAction.h"

#include <algorithm>

#include "peripherals/Require.h"
#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer {

namespace {

constexpr std::uint8_t macroKeyBase = 0xF4;
// The largest number that still fits one byte with the base added: 0xF4 + 11 = 0xFF.
constexpr std::uint8_t highestMacroKey = 0xFF - macroKeyBase;  // 11

bool isKeyUsage(std::uint8_t usage) {
    return ButtonAction::keyUsages.contains(usage);
}

// A keystroke the rules accept: left-hand modifiers only and a usage in the key range.
bool isPlainKeystroke(std::uint8_t modifiers, std::uint8_t usage) {
    // A modifier byte of 0x10 or more has a right-hand bit set and is refused.
    return modifiers <= 0x0F && isKeyUsage(usage);
}

// The rule-matched candidate of a block, before the re-encoding check.
std::optional<ButtonAction> candidate(ByteView b) {
    const std::uint8_t t = b[0], l = b[1], a = b[2], c = b[3];
    // Used by the macro and media cases, which hold a big-endian number in bytes 2 and 3: 0x12,
    // 0x34 gives 0x1234.
    const auto id = static_cast<std::uint16_t>(wire::bigEndian16(b, 2));
    switch (t) {
        case 0x00:
            if (l == 0x01) return ButtonAction::disabled();
            break;
        case 0x01:
            if (l == 0x01)
                if (auto f = mouseFunction(a)) return ButtonAction::mouse(*f);
            break;
        case 0x02:
            if (l == 0x01 && isPlainKeystroke(a, c)) return ButtonAction::key(a, c);
            // A chord may also be modifiers alone, with usage 0, and then right-hand bits pass
            // too. 02 02 10 00 is a chord, but 02 02 10 04 and 02 02 00 00 are not recognised.
            if (l == 0x02 && ((c == 0x00 && a != 0x00) || isPlainKeystroke(a, c)))
                return ButtonAction::chord(a, c);
            break;
        case 0x03:
            if (l == 0x03) return ButtonAction::macro(id, MacroMode::times(b[4]));
            break;
        case 0x04:
            if (l == 0x02) return ButtonAction::macro(id, MacroMode::whileHeld);
            break;
        case 0x05:
            if (l == 0x02) return ButtonAction::macro(id, MacroMode::untilPressedAgain);
            break;
        case 0x06:
            if (l == 0x01 && a == 0x01) return ButtonAction::dpiUp();
            if (l == 0x01 && a == 0x02) return ButtonAction::dpiDown();
            if (l == 0x01 && a == 0x06) return ButtonAction::dpiCycle();
            // Only the first of the two DPI values is read. 06 05 05 03 20 03 20 is 800 DPI held;
            // with 06 40 as the second value the block re-encodes differently and becomes unknown.
            if (l == 0x05 && a == 0x05)
                return ButtonAction::dpiHeld(static_cast<std::uint16_t>(wire::bigEndian16(b, 3)));
            break;
        case 0x07:
            if (l == 0x01 && a == 0x04) return ButtonAction::profile();
            if (l == 0x02 && a == 0x03) return ButtonAction::profileSelect(c);
            break;
        case 0x0A:
            if (l == 0x02) return ButtonAction::media(id);
            break;
        case 0x0B:
            if (l == 0x01 && a == 0x01) return ButtonAction::doubleClick();
            break;
        case 0x0C:
            if (l == 0x01) return ButtonAction::firmwareDefault(a);
            break;
        case 0x0E:
            // Bytes 3 and 4 are not looked at here, but block() writes 00 14 there, so a tilt
            // block with other values ends up unknown.
            if (l == 0x01 && a == 0x68) return ButtonAction::tiltLeft();
            if (l == 0x01 && a == 0x69) return ButtonAction::tiltRight();
            break;
        case 0x0F:
            if (l == 0x02) return ButtonAction::macro(id, MacroMode::stepByStep);
            break;
        case 0x11:
            if (l == 0x01 && a == 0x01) return ButtonAction::fn();
            // 0xF5 to 0xF7 are read as macro keys 1 to 3. macroKey accepts other numbers, but
            // their blocks read back as unknown: number 4 is written as 0xF8.
            if (l == 0x01 && a >= 0xF5 && a <= 0xF7)
                return ButtonAction::macroKey(static_cast<std::uint8_t>(a - macroKeyBase));
            break;
        case 0x12:
            if (l == 0x01 && a == 0x01) return ButtonAction::wheelMode();
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace

ButtonAction ButtonAction::macroKey(std::uint8_t number) {
    COBALTINE_REQUIRE(number <= highestMacroKey, "macro key number above 11");
    return {Case::macroKey, number};
}

ButtonAction ButtonAction::unknown(Bytes block) {
    // block() resizes to 7 bytes and would silently cut anything longer. A shorter block keeps its
    // own length in the payload and is zero-filled only when encoded.
    COBALTINE_REQUIRE(block.size() <= blockLength, "unknown button block longer than 7 bytes");
    return {Case::unknown, std::move(block)};
}

ButtonAction ButtonAction::fromBlock(ByteView block) {
    // candidate reads up to byte 4 without checking the length, so it has to be settled first.
    COBALTINE_REQUIRE(block.size() == blockLength, "button block of other than 7 bytes");
    if (auto action = candidate(block)) {
        // For example, 06 01 01 00 00 00 01 is picked as dpiUp, whose block ends in 00, so the
        // device's bytes are kept as unknown.
        if (std::ranges::equal(action->block(), block)) return *action;
    }
    return unknown(Bytes(block.begin(), block.end()));
}

ButtonAction ButtonAction::keystroke(std::uint8_t modifiers, std::uint8_t usage, bool onKeyboard) {
    // Neither value is checked here; isAssignable later refuses a usage outside the key range.
    if (!onKeyboard && modifiers == 0) return key(0, usage);
    return chord(modifiers, usage);
}

Bytes ButtonAction::block() const {
    Bytes b;
    switch (kind_) {
        case Case::disabled:
            b = {0x00, 0x01};
            break;
        case Case::mouse:
            b = {0x01, 0x01, static_cast<std::uint8_t>(std::get<MouseFunction>(payload_))};
            break;
        case Case::key:
        case Case::chord: {
            const auto k = std::get<Keystroke>(payload_);
            // The two kinds differ only in byte 1, which is what lets candidate tell them apart.
            b = {0x02, static_cast<std::uint8_t>(kind_ == Case::key ? 0x01 : 0x02), k.modifiers,
                 k.usage};
            break;
        }
        case Case::dpiUp:
            b = {0x06, 0x01, 0x01};
            break;
        case Case::dpiDown:
            b = {0x06, 0x01, 0x02};
            break;
        case Case::dpiCycle:
            b = {0x06, 0x01, 0x06};
            break;
        case Case::profile:
            b = {0x07, 0x01, 0x04};
            break;
        case Case::media:
            b = {0x0A, 0x02};
            wire::appendBigEndian16(b, std::get<std::uint16_t>(payload_));
            break;
        case Case::firmwareDefault:
            b = {0x0C, 0x01, std::get<std::uint8_t>(payload_)};
            break;
        case Case::tiltLeft:
            b = {0x0E, 0x01, 0x68, 0x00, 0x14};
            break;
        case Case::tiltRight:
            b = {0x0E, 0x01, 0x69, 0x00, 0x14};
            break;
        case Case::wheelMode:
            b = {0x12, 0x01, 0x01};
            break;
        case Case::doubleClick:
            b = {0x0B, 0x01, 0x01};
            break;
        case Case::dpiHeld: {
            const auto dpi = std::get<std::uint16_t>(payload_);
            b = {0x06, 0x05, 0x05};
            wire::appendBigEndian16(b, dpi);
            wire::appendBigEndian16(b, dpi);
            break;
        }
        case Case::profileSelect:
            b = {0x07, 0x02, 0x03, std::get<std::uint8_t>(payload_)};
            break;
        case Case::fn:
            b = {0x11, 0x01, 0x01};
            break;
        case Case::macroKey:
            b = {0x11, 0x01,
                 static_cast<std::uint8_t>(macroKeyBase + std::get<std::uint8_t>(payload_))};
            break;
        case Case::macro: {
            const auto m = std::get<Macro>(payload_);
            switch (m.mode.kind()) {
                case MacroMode::Case::times:
                    b = {0x03, 0x03};
                    break;
                case MacroMode::Case::whileHeld:
                    b = {0x04, 0x02};
                    break;
                case MacroMode::Case::untilPressedAgain:
                    b = {0x05, 0x02};
                    break;
                case MacroMode::Case::stepByStep:
                    b = {0x0F, 0x02};
                    break;
            }
            wire::appendBigEndian16(b, m.id);
            // A count lands in byte 4, right behind the id, where candidate reads it for a times
            // macro.
            if (auto count = m.mode.count()) b.push_back(*count);
            break;
        }
        case Case::unknown:
            b = std::get<Bytes>(payload_);
            break;
    }
    // The cases above write only their leading bytes. The zero fill brings each block to the full
    // length that fromBlock compares.
    b.resize(blockLength, 0x00);
    return b;
}

std::optional<ButtonAction::Keystroke> ButtonAction::keystroke() const {
    if (kind_ != Case::key && kind_ != Case::chord) return std::nullopt;
    return std::get<Keystroke>(payload_);
}

bool ButtonAction::isAssignable(std::uint8_t buttonID) const {
    switch (kind_) {
        case Case::key: {
            const auto k = std::get<Keystroke>(payload_);
            return k.modifiers < 0x10 && isKeyUsage(k.usage);
        }
        case Case::chord: {
            const auto k = std::get<Keystroke>(payload_);
            // Modifiers alone are enough for a chord, right-hand ones included; with a usage
            // present only the left-hand ones are allowed, as in candidate.
            if (k.usage == 0x00) return k.modifiers != 0x00;
            return k.modifiers < 0x10 && isKeyUsage(k.usage);
        }
        case Case::media:
            return std::get<std::uint16_t>(payload_) != 0;
        case Case::firmwareDefault:
            // A firmware function can only go back to its own button: code 0x09 fits button 0x09
            // and no other.
            return std::get<std::uint8_t>(payload_) == buttonID;
        case Case::macroKey: {
            const auto n = std::get<std::uint8_t>(payload_);
            // Each of the three macro keys is tied to one button id, so number 2 is accepted on
            // 0xD7 but not on 0xD6.
            return (n == 1 && buttonID == 0xD6) || (n == 2 && buttonID == 0xD7) ||
                   (n == 3 && buttonID == 0xD8);
        }
        case Case::macro:
        case Case::unknown:
            // Both can be encoded by block(), yet neither may be assigned to any button.
            return false;
        default:
            // The remaining cases are accepted on every button whatever their payload, so a new
            // case that needs a limit must be listed above.
            return true;
    }
}

}  // namespace cobaltine::razer

std::size_t std::hash<cobaltine::razer::ButtonAction>::operator()(
    const cobaltine::razer::ButtonAction& action) const noexcept {
    using cobaltine::razer::ButtonAction;
    // The block determines the payload of every case, so case and block together hash it.
    std::size_t h = static_cast<std::size_t>(action.kind());
    for (std::uint8_t byte : action.block())
        h = h * 131 + byte;
    // Unknown payloads of different lengths are unequal but can share one zero-filled block, as 01
    // and 01 00 do; adding the size separates their hashes.
    if (action.kind() == ButtonAction::Case::unknown)
        h = h * 131 + std::get<cobaltine::Bytes>(action.payload()).size();
    return h;
}
