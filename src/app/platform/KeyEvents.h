#pragma once
// What the input code reads of a Qt key event: the Linux key code (the native scan code less 8,
// on X11 and on Wayland), the modifiers held, and the captured key or software stroke it makes.
#include <QKeyEvent>
#include <cstdint>

#include "app/inputs/CapturedKey.h"
#include "app/inputs/HeldModifiers.h"
#include "app/inputs/KeyStroke.h"

namespace cobaltine {

// 0 when the event carries no native scan code (a key synthesized without one).
[[nodiscard]] std::uint16_t linuxKeyCode(const QKeyEvent& event);
// Control, Shift, Alt and Meta (the logo key).
[[nodiscard]] HeldModifiers heldModifiers(Qt::KeyboardModifiers modifiers);
[[nodiscard]] CapturedKey capturedKey(const QKeyEvent& event, const InputLayout& layout);
// The stroke, named with what the run's keymap prints on the key (without a keymap, the US name
// of a letter, digit or punctuation key).
[[nodiscard]] KeyStroke keyStroke(const QKeyEvent& event);

}  // namespace cobaltine
