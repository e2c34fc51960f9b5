#include "turtle_beach_device/protocol/BurstAirStatus.h"

#include <fmt/format.h>

namespace cobaltine::turtlebeach::BurstAir {

namespace {

// The value of a binary-coded decimal byte of at most 0x9F whose low nibble is a digit; the
// high nibble may be above 9 as long as the byte is at most 0x9F.
std::optional<int> burstAirDecimal(std::uint8_t byte) {
    if (byte > 0x9F || (byte & 0x0F) > 9) return std::nullopt;
    return (byte >> 4) * 10 + (byte & 0x0F);
}

}  // namespace

Status::Status(ByteView bytes) {
    if (bytes.size() > 5 && bytes[5] <= 100) {
        const bool isCharging = bytes.size() > 7 && bytes[7] == 0;
        battery = BatteryStatus{.percent = bytes[5], .isCharging = isCharging};
    }
    if (bytes.size() > 1) {
        const auto minor = burstAirDecimal(bytes[0]);
        const auto major = burstAirDecimal(bytes[1]);
        if (minor && major) firmware = fmt::format("{}.{:02}", *major, *minor);
    }
}

}  // namespace cobaltine::turtlebeach::BurstAir
