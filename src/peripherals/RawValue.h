#pragma once
// Enumerations whose raw value is a number (a HID usage code) instead of a text: the enumerator's
// own value is the raw value. Such an enum still lists its cases in an EnumNames table (the case
// names are what display keys are made from); fromRawValue accepts only the listed numbers.
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "peripherals/EnumNames.h"

namespace cobaltine {

template <NamedEnum E>
[[nodiscard]] constexpr std::underlying_type_t<E> rawValue(E value) {
    return std::to_underlying(value);
}

// Taken as a wide integer so that a number outside the enum's underlying type (a 16-bit field
// read into an int) is refused instead of being truncated into a listed one.
template <NamedEnum E>
[[nodiscard]] constexpr std::optional<E> fromRawValue(std::int64_t raw) {
    for (const auto& c : EnumNames<E>::cases)
        if (static_cast<std::int64_t>(std::to_underlying(c.value)) == raw) return c.value;
    return std::nullopt;
}

}  // namespace cobaltine
