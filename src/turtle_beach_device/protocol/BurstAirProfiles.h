#pragma once
// BurstAir::Profiles: the profile block: the active profile's index (byte 0, from 0) and the
// number of profiles (byte 1).
#include <optional>

#include "peripherals/Bytes.h"

namespace cobaltine::turtlebeach::BurstAir {

struct Profiles {
    static constexpr int limit = 5;

    int active = 0;
    int count = 0;

    // Only a block of at least 2 bytes whose count is 1 to 5 and whose active index is below it.
    [[nodiscard]] static std::optional<Profiles> make(ByteView bytes);

    friend bool operator==(const Profiles&, const Profiles&) = default;
};

}  // namespace cobaltine::turtlebeach::BurstAir
