#pragma once
// Swarm2::Status: the firmware version and battery of a Swarm II mouse, from its status reply.
#include <optional>
#include <string>

#include "peripherals/Bytes.h"
#include "peripherals/device/BatteryStatus.h"

namespace cobaltine::turtlebeach::Swarm2 {

struct Status {
    std::string firmware;                  // "1.23": major digits, ".", the two minor digits
    std::optional<BatteryStatus> battery;  // none when the level is above 100

    // From an accepted status reply (12 bytes): none when it is shorter or when bytes 3 and 4
    // (minor and major version) hold a nibble that is no decimal digit.
    [[nodiscard]] static std::optional<Status> fromReply(ByteView reply);

    friend bool operator==(const Status&, const Status&) = default;
};

}  // namespace cobaltine::turtlebeach::Swarm2
