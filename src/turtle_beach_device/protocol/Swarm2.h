#pragma once
// Swarm2: the wire vocabulary of the Swarm II family of Turtle Beach mice (the Burst II Pro, on
// its cable and through its receiver). Every order and read request is one 64-byte feature
// report with id 0x10; orders are acknowledged by 8-byte event reports. Pure values and
// functions: the link sends what this builds and hands back the replies it accepts.
#include <array>
#include <cstdint>
#include <optional>

#include "peripherals/Bytes.h"
#include "peripherals/contract/EventFormat.h"
#include "peripherals/contract/FeatureFormat.h"
#include "turtle_beach_device/protocol/Swarm2Selector.h"

namespace cobaltine::turtlebeach::Swarm2 {

inline constexpr std::uint8_t reportID = 0x10;
inline constexpr std::size_t reportLength = 64;

// The polling rates in Hz by the index the sensor block and the rate order carry.
inline constexpr std::array<int, 7> rates{1000, 2000, 4000, 8000, 125, 250, 500};

// The one feature report, {0x10: 64}.
[[nodiscard]] const FeatureFormat& format();
// The acknowledgement channel: usage page 0xFF01, usage 1, report {0x10: 8}.
[[nodiscard]] const EventFormat& events();

// The first `size` bytes of a reply to a read of `selector`, or none when the reply does not
// fit: `size` above 3 and within the reply, [0x10, code, 0x00] first, nothing but zeros after
// `size`, and bytes 2 to size - 1 adding up to 0 modulo 256.
[[nodiscard]] std::optional<Bytes> reply(ByteView bytes, Selector selector, int size);

}  // namespace cobaltine::turtlebeach::Swarm2
