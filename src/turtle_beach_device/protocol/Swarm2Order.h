#pragma once
// Swarm2::Order: the order code in byte 1 of a Swarm II message, and applying an order to its
// payload.
#include <array>
#include <cstdint>
#include <optional>

#include "peripherals/Bytes.h"
#include "peripherals/EnumNames.h"
#include "turtle_beach_device/protocol/Swarm2Message.h"

namespace cobaltine::turtlebeach::Swarm2 {

enum class Order : std::uint8_t {
    idle = 0x05,      // [minutes]: standby delay
    session = 0x0F,   // [0x00] opens, [0x07] closes a receiver session
    rate = 0x10,      // polling rate and motion sync
    angle = 0x11,     // angle snapping and angle
    profiles = 0x12,  // active profile, profile count, power saving
    stages = 0x14,    // DPI stages
    buttons = 0x15,   // button table of a profile
    layer = 0x16,     // layer table of a profile
    liftOff = 0x19,   // lift-off height
    debounce = 0x1A,  // [ms, ms]
    read = 0x1C,      // [0x00, selector, profile]: read request
};

// The most payload bytes a message carries after the report id and the order code.
inline constexpr std::size_t payloadLimit = 62;

// [0x10, code] followed by the payload and zeros up to 64 bytes; none for a payload over 62
// bytes (its size can come from stored bytes, so it is refused rather than trusted).
[[nodiscard]] std::optional<Message> message(Order order, ByteView payload);

}  // namespace cobaltine::turtlebeach::Swarm2

namespace cobaltine {

template <>
struct EnumNames<turtlebeach::Swarm2::Order> {
    using O = turtlebeach::Swarm2::Order;
    static constexpr std::array cases{
        NamedCase{O::idle, "idle"},         NamedCase{O::session, "session"},
        NamedCase{O::rate, "rate"},         NamedCase{O::angle, "angle"},
        NamedCase{O::profiles, "profiles"}, NamedCase{O::stages, "stages"},
        NamedCase{O::buttons, "buttons"},   NamedCase{O::layer, "layer"},
        NamedCase{O::liftOff, "liftOff"},   NamedCase{O::debounce, "debounce"},
        NamedCase{O::read, "read"},
    };
};

}  // namespace cobaltine
