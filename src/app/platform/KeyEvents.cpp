#include "app/platform/KeyEvents.h"

#include <algorithm>

#include "app/inputs/KeyNames.h"
#include "app/inputs/RunKeymap.h"

namespace cobaltine {

std::uint16_t linuxKeyCode(const QKeyEvent& event) {
    // X key codes and Wayland's keyboard key codes are evdev codes plus 8.
    constexpr quint32 evdevOffset = 8;
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode < evdevOffset || scanCode - evdevOffset > 0xFFFF) return 0;
    return std::uint16_t(scanCode - evdevOffset);
}

HeldModifiers heldModifiers(Qt::KeyboardModifiers modifiers) {
    return {modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier),
            modifiers.testFlag(Qt::AltModifier), modifiers.testFlag(Qt::MetaModifier)};
}

CapturedKey capturedKey(const QKeyEvent& event, const InputLayout& layout) {
    return CapturedKey::make(linuxKeyCode(event), heldModifiers(event.modifiers()), layout);
}

KeyStroke keyStroke(const QKeyEvent& event) {
    const std::uint16_t code = linuxKeyCode(event);
    std::string baseText;
    if (const Keymap* keymap = RunKeymap::shared().keymap())
        baseText = keymap->baseText(code);
    else if (const auto& keys = layoutKeys();
             std::ranges::any_of(keys, [code](const auto& key) { return key.second == code; }))
        // Without a keymap, the letter, digit and punctuation keys print their US names.
        baseText = keyName(*keyUsage(code));
    return KeyStroke::make(code, heldModifiers(event.modifiers()), baseText);
}

}  // namespace cobaltine
