/*
 * Decides what one key press means during capture, checking Escape first, then whether the device
 * can take the key, and the modifiers last.
 */
#include "app/inputs/CapturedKey.h"

#include <algorithm>

#include "app/inputs/KeyNames.h"

namespace cobaltine {

CapturedKey CapturedKey::make(std::uint16_t linuxCode, HeldModifiers held,
                              const InputLayout& layout) {
    if (linuxCode == keyboardKeyCode(0x29)) return {Kind::escape};
    const auto usage = keyUsage(linuxCode);
    if (!usage || std::ranges::find(layout.keys(), *usage) == layout.keys().end())
        return {Kind::refused};
    if (!layout.allowsModifiers()) return {Kind::key, 0, *usage};
    // Each held modifier sets its own bit, so Control with Alt gives 0x05.
    std::uint8_t modifiers = 0;
    if (held.control) modifiers |= 0x01;
    if (held.shift) modifiers |= 0x02;
    if (held.alt) modifiers |= 0x04;
    if (held.super) modifiers |= 0x08;
    return {Kind::key, modifiers, *usage};
}

}  // namespace cobaltine
