#pragma once
// Swarm2::Notice: the 8-byte event reports of a Swarm II mouse: acknowledgements of orders and
// the current polling rate.
#include <cstdint>
#include <optional>

#include "peripherals/Bytes.h"
#include "turtle_beach_device/protocol/Swarm2Order.h"

namespace cobaltine::turtlebeach::Swarm2 {

struct Notice {
    // The status of [0x10, any, source, order code, status, ...] when it is final: 0 done, above
    // 2 refused. None for a status of 1 or 2 (waiting goes on) and for any report that is not 8
    // bytes, does not start with 0x10, or names another source or order.
    [[nodiscard]] static std::optional<std::uint8_t> ack(ByteView report, std::uint8_t source,
                                                         Order order);
    // The polling rate in Hz of [0x10, any, 0x05, 0x05, any, low, high, any].
    [[nodiscard]] static std::optional<int> rate(ByteView report);
};

}  // namespace cobaltine::turtlebeach::Swarm2
