/*
 * Converts the profile state between the device's packed bytes and a checked object. Both ways of
 * obtaining one pass through make(), so order() can rely on its limits.
 */
#include "turtle_beach_device/protocol/Swarm2Profiles.h"

#include <array>
#include <cstdint>

#include "peripherals/RawValue.h"
#include "turtle_beach_device/protocol/Swarm2Order.h"
#include "turtle_beach_device/protocol/Swarm2Selector.h"

namespace cobaltine::turtlebeach::Swarm2 {

std::optional<Profiles> Profiles::make(int active, int count, bool saving) {
    if (count < 1 || count > 5 || active < 0 || active >= count) return std::nullopt;
    return Profiles(active, count, saving);
}

std::optional<Profiles> Profiles::fromReply(ByteView reply) {
    // Guarantees that bytes 3 and 4 exist before they are read.
    if (reply.size() < static_cast<std::size_t>(replySize(Selector::profile))) return std::nullopt;
    const int high = reply[4] >> 4;
    if (high != 0x0 && high != 0x1 && high != 0xF) return std::nullopt;
    return make(reply[3], reply[4] & 0x0F, high != 0x0);
}

Message Profiles::order() const {
    // make() keeps active below 5 and count within 1 to 5, so both bytes fit.
    const auto first = static_cast<std::uint8_t>(active_ | 0x80);
    const auto second = static_cast<std::uint8_t>((saving_ ? 0x10 : 0x00) | count_);
    // For active 0, count 5 and saving off, 0x12 + 0x80 + 0x05 = 0x97 and the check is 0x69. The
    // outer modulo turns 0x100 into 0 when the sum is already a multiple of 256.
    const auto check = static_cast<std::uint8_t>(
        (0x100 - (rawValue(Order::profiles) + first + second) % 0x100) % 0x100);
    const std::array<std::uint8_t, 3> payload{first, second, check};
    // Three payload bytes are always within the limit, so the dereference cannot meet none.
    return *message(Order::profiles, payload);
}

}  // namespace cobaltine::turtlebeach::Swarm2
