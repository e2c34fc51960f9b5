#pragma once
// BurstAir::Status: the status block of a Burst II Air: its battery reading and its firmware
// version, both kept only when the block's bytes are in range.
#include <optional>
#include <string>

#include "peripherals/Bytes.h"
#include "peripherals/device/BatteryStatus.h"

namespace cobaltine::turtlebeach::BurstAir {

struct Status {
    std::optional<BatteryStatus> battery;  // none when byte 5 is above 100
    std::optional<std::string> firmware;   // "major.minor" from binary-coded decimal bytes 1 and 0

    // Decodes the block; bytes beyond its end count as absent, so a short block gives neither.
    explicit Status(ByteView bytes);

    friend bool operator==(const Status&, const Status&) = default;
};

}  // namespace cobaltine::turtlebeach::BurstAir
