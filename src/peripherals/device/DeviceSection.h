#pragma once
// DeviceSection: the sections of the device panel in display order, each covering a fixed list
// of capabilities (every capability belongs to exactly one section).
#include <array>
#include <span>

#include "peripherals/EnumNames.h"
#include "peripherals/device/Capability.h"

namespace cobaltine {

enum class DeviceSection {
    inputs,
    pointer,
    response,
    keys,
    lighting,
    audio,
    hosts,
    power,
    indicators
};

template <>
struct EnumNames<DeviceSection> {
    static constexpr std::array cases{
        NamedCase{DeviceSection::inputs, "inputs"},
        NamedCase{DeviceSection::pointer, "pointer"},
        NamedCase{DeviceSection::response, "response"},
        NamedCase{DeviceSection::keys, "keys"},
        NamedCase{DeviceSection::lighting, "lighting"},
        NamedCase{DeviceSection::audio, "audio"},
        NamedCase{DeviceSection::hosts, "hosts"},
        NamedCase{DeviceSection::power, "power"},
        NamedCase{DeviceSection::indicators, "indicators"},
    };
};

// The section's capabilities, in order.
[[nodiscard]] std::span<const Capability> capabilities(DeviceSection section);

}  // namespace cobaltine
