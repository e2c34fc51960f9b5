/*
 * Builds each outgoing message as a fixed-length, zero-filled report with the payload behind a
 * two-byte header.
 */
#include "turtle_beach_device/protocol/Swarm2Order.h"

#include <algorithm>

#include "peripherals/RawValue.h"
#include "turtle_beach_device/protocol/Swarm2.h"

namespace cobaltine::turtlebeach::Swarm2 {

std::optional<Message> message(Order order, ByteView payload) {
    // Must precede the copy, which would otherwise write past the end of the buffer.
    if (payload.size() > payloadLimit) return std::nullopt;
    Bytes bytes(reportLength, 0x00);
    bytes[0] = reportID;
    bytes[1] = rawValue(order);
    std::copy(payload.begin(), payload.end(), bytes.begin() + 2);
    return Message{std::move(bytes)};
}

}  // namespace cobaltine::turtlebeach::Swarm2
