#pragma once
// Kone::Block: the five blocks of a Kone Pro Air profile record, in their order in the record.
#include <array>
#include <cstddef>
#include <cstdint>

#include "peripherals/EnumNames.h"

namespace cobaltine::turtlebeach::Kone {

enum class Block : std::uint8_t { sensor = 0, light = 1, functions = 2, entries = 3, shifted = 4 };

// The block's length in bytes: 20, 11, 28, 24 and 24.
[[nodiscard]] std::size_t blockLength(Block block);

}  // namespace cobaltine::turtlebeach::Kone

namespace cobaltine {

template <>
struct EnumNames<turtlebeach::Kone::Block> {
    using B = turtlebeach::Kone::Block;
    static constexpr std::array cases{
        NamedCase{B::sensor, "sensor"},       NamedCase{B::light, "light"},
        NamedCase{B::functions, "functions"}, NamedCase{B::entries, "entries"},
        NamedCase{B::shifted, "shifted"},
    };
};

}  // namespace cobaltine
