#pragma once
// BragiAssignment: one record of an assignments file: the slot, the action file of its normal
// part (none when it has none) and the record's bytes, head and parts.
#include <cstdint>
#include <optional>

#include "peripherals/Bytes.h"

namespace cobaltine::corsair {

struct BragiAssignment {
    int slot = 0;
    std::optional<std::uint16_t> action;
    Bytes bytes;

    friend bool operator==(const BragiAssignment&, const BragiAssignment&) = default;
};

}  // namespace cobaltine::corsair
