#pragma once
// What sort of device an object drives.
#include <array>
#include <optional>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class PeripheralKind { mouse, keyboard, headset, trackpad, unknown };

template <>
struct EnumNames<PeripheralKind> {
    static constexpr std::array cases{
        NamedCase{PeripheralKind::mouse, "mouse"},
        NamedCase{PeripheralKind::keyboard, "keyboard"},
        NamedCase{PeripheralKind::headset, "headset"},
        NamedCase{PeripheralKind::trackpad, "trackpad"},
        NamedCase{PeripheralKind::unknown, "unknown"},
    };
};

// What a Bluetooth device's class says of its kind. An enum class cannot carry these as members
// (audioClass, declared), so they stand beside it.
// The Bluetooth device-class major class of audio/video devices.
inline constexpr int audioDeviceClass = 4;
// The kind a Bluetooth device announces by its major device class: headset for audio/video,
// none for every other class.
[[nodiscard]] constexpr std::optional<PeripheralKind> declaredKind(int classMajor) {
    if (classMajor == audioDeviceClass) return PeripheralKind::headset;
    return std::nullopt;
}

}  // namespace cobaltine
