/*
 * Turns the profile block into a checked value: bytes 01 05 give index 1 of 5 profiles, while 05
 * 05 is refused.
 */
#include "turtle_beach_device/protocol/BurstAirProfiles.h"

namespace cobaltine::turtlebeach::BurstAir {

std::optional<Profiles> Profiles::make(ByteView bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const Profiles profiles{.active = bytes[0], .count = bytes[1]};
    if (profiles.count < 1 || profiles.count > limit || profiles.active >= profiles.count)
        return std::nullopt;
    return profiles;
}

}  // namespace cobaltine::turtlebeach::BurstAir
