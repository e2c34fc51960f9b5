#pragma once
// Builds Swarm II replies as a device sends them, for the protocol tests.
#include <cstdint>
#include <numeric>

#include "peripherals/Bytes.h"
#include "peripherals/RawValue.h"
#include "turtle_beach_device/protocol/Swarm2Selector.h"

namespace cobaltine::turtlebeach::testing {

// A 64-byte reply of `size` bytes to a read of `selector`: [0x10, code, 0x00], then `block` at
// byte 3 (zeros up to size - 2), the check byte that makes bytes 2 to size - 1 add up to 0
// modulo 256, and zeros after.
inline Bytes swarmReply(Swarm2::Selector selector, const Bytes& block, int size) {
    Bytes reply(64, 0x00);
    reply[0] = 0x10;
    reply[1] = rawValue(selector);
    for (std::size_t i = 0; i < block.size() && 3 + i < static_cast<std::size_t>(size - 1); ++i)
        reply[3 + i] = block[i];
    const unsigned sum = std::accumulate(reply.begin() + 2, reply.begin() + size - 1, 0U);
    reply[static_cast<std::size_t>(size - 1)] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    return reply;
}

// A message: [0x10, code] then `payload`, zeros up to 64 bytes.
inline Bytes swarmMessage(std::uint8_t code, const Bytes& payload) {
    Bytes message(64, 0x00);
    message[0] = 0x10;
    message[1] = code;
    std::copy(payload.begin(), payload.end(), message.begin() + 2);
    return message;
}

}  // namespace cobaltine::turtlebeach::testing
