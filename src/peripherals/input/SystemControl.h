#pragma once
// A generic-desktop system control. The raw value is the HID generic-desktop usage
// (rawValue / fromRawValue); the names are the case names.
#include <array>
#include <cstdint>

#include "peripherals/EnumNames.h"
#include "peripherals/RawValue.h"

namespace cobaltine {

enum class SystemControl : std::uint8_t { powerDown = 0x81, sleep = 0x82, wakeUp = 0x83 };

template <>
struct EnumNames<SystemControl> {
    static constexpr std::array cases{
        NamedCase{SystemControl::powerDown, "powerDown"},
        NamedCase{SystemControl::sleep, "sleep"},
        NamedCase{SystemControl::wakeUp, "wakeUp"},
    };
};

}  // namespace cobaltine
