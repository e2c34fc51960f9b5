/*
 * Lists the kinds of device and gives each its text, so that toText, fromText and allCases work
 * for them.
 */
#pragma once
// What sort of device an object drives.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class PeripheralKind { mouse, keyboard, headset, trackpad, unknown };

template <>
struct EnumNames<PeripheralKind> {
    // An enumerator left out here would give an empty text and could not be read back.
    static constexpr std::array cases{
        NamedCase{PeripheralKind::mouse, "mouse"},
        NamedCase{PeripheralKind::keyboard, "keyboard"},
        NamedCase{PeripheralKind::headset, "headset"},
        NamedCase{PeripheralKind::trackpad, "trackpad"},
        NamedCase{PeripheralKind::unknown, "unknown"},
    };
};

}  // namespace cobaltine
