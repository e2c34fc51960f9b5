#pragma once
// Swarm2::Selector: the block a Swarm II read request names, and the size of its reply.
#include <array>
#include <cstdint>

#include "peripherals/EnumNames.h"

namespace cobaltine::turtlebeach::Swarm2 {

enum class Selector : std::uint8_t {
    idle = 0x05,
    status = 0x09,
    sensor = 0x10,
    profile = 0x12,
    buttons = 0x15,  // 4 bytes per record + 5, given by the reader
    layer = 0x16,    // 4 bytes per record + 5, given by the reader
    debounce = 0x1A,
};

// The reply size of the block when the reader gives none; 0 (which no reply passes) for the
// button and layer tables, whose size depends on the number of records.
[[nodiscard]] int replySize(Selector selector);

}  // namespace cobaltine::turtlebeach::Swarm2

namespace cobaltine {

template <>
struct EnumNames<turtlebeach::Swarm2::Selector> {
    using S = turtlebeach::Swarm2::Selector;
    static constexpr std::array cases{
        NamedCase{S::idle, "idle"},         NamedCase{S::status, "status"},
        NamedCase{S::sensor, "sensor"},     NamedCase{S::profile, "profile"},
        NamedCase{S::buttons, "buttons"},   NamedCase{S::layer, "layer"},
        NamedCase{S::debounce, "debounce"},
    };
};

}  // namespace cobaltine
