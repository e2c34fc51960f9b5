/*
 * Decodes a status reply, refusing all of it for a bad version but leaving out only the part
 * concerned for a bad battery byte.
 */
#include "turtle_beach_device/protocol/Swarm2Status.h"

#include <fmt/format.h>

#include "turtle_beach_device/protocol/Swarm2Selector.h"

namespace cobaltine::turtlebeach::Swarm2 {

namespace {

bool holdsDecimalDigits(std::uint8_t byte) {
    return (byte >> 4) <= 9 && (byte & 0x0F) <= 9;
}

}  // namespace

std::optional<Status> Status::fromReply(ByteView reply) {
    if (reply.size() < static_cast<std::size_t>(replySize(Selector::status))) return std::nullopt;
    const std::uint8_t minor = reply[3];
    const std::uint8_t major = reply[4];
    if (!holdsDecimalDigits(minor) || !holdsDecimalDigits(major)) return std::nullopt;

    Status status;
    // Each nibble is one decimal digit: major 0x12 with minor 0x05 gives "12.05".
    status.firmware =
        fmt::format("{}.{}{}", (major >> 4) * 10 + (major & 0x0F), minor >> 4, minor & 0x0F);
    if (reply[9] <= 100) {
        BatteryStatus battery{.percent = reply[9], .isCharging = std::nullopt};
        // A value above 1 keeps the level and leaves charging unknown.
        if (reply[10] <= 1) battery.isCharging = reply[10] == 1;
        status.battery = battery;
    }
    return status;
}

}  // namespace cobaltine::turtlebeach::Swarm2
