#pragma once
// CapturedKey: the outcome of one key pressed while the keystroke editor captures a key: the
// keystroke for the device, Escape (the capture ends without a change), or refused (the device
// cannot be given that key).
#include <cstdint>
#include <ostream>

#include "app/inputs/HeldModifiers.h"
#include "peripherals/input/InputLayout.h"

namespace cobaltine {

struct CapturedKey {
    enum class Kind { key, escape, refused };

    Kind kind = Kind::refused;
    std::uint8_t modifiers = 0;  // HID modifier byte, left-hand bits only
    std::uint8_t usage = 0;

    // A Linux key code pressed with `held` on a device of `layout`: Escape is never captured as a
    // key; a code without a usage, or a usage the layout's `keys` lack, is refused; modifiers
    // count only when the layout allows them, either hand's key giving the left-hand bit.
    [[nodiscard]] static CapturedKey make(std::uint16_t linuxCode, HeldModifiers held,
                                          const InputLayout& layout);

    friend bool operator==(const CapturedKey&, const CapturedKey&) = default;
};

inline void PrintTo(const CapturedKey& key, std::ostream* out) {
    static constexpr const char* kinds[] = {"key", "escape", "refused"};
    *out << kinds[int(key.kind)] << "(" << int(key.modifiers) << ", " << int(key.usage) << ")";
}

}  // namespace cobaltine
