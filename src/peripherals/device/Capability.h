#pragma once
// Capability: the fourteen readable capability groups, one per optional value of DeviceState.
// The declaration order is the order in which a whole state is read.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class Capability {
    pointer,
    rate,
    power,
    wheel,
    indicators,
    profiles,
    lighting,
    keys,
    inputs,
    switches,
    sensor,
    audio,
    naming,
    hosts,
};

template <>
struct EnumNames<Capability> {
    static constexpr std::array cases{
        NamedCase{Capability::pointer, "pointer"},
        NamedCase{Capability::rate, "rate"},
        NamedCase{Capability::power, "power"},
        NamedCase{Capability::wheel, "wheel"},
        NamedCase{Capability::indicators, "indicators"},
        NamedCase{Capability::profiles, "profiles"},
        NamedCase{Capability::lighting, "lighting"},
        NamedCase{Capability::keys, "keys"},
        NamedCase{Capability::inputs, "inputs"},
        NamedCase{Capability::switches, "switches"},
        NamedCase{Capability::sensor, "sensor"},
        NamedCase{Capability::audio, "audio"},
        NamedCase{Capability::naming, "naming"},
        NamedCase{Capability::hosts, "hosts"},
    };
};

// The values that can change on the device itself, without a write from this program; the
// refresh policy reads these often.
[[nodiscard]] constexpr bool changesOnDevice(Capability c) {
    return c == Capability::pointer || c == Capability::rate || c == Capability::profiles;
}

}  // namespace cobaltine
