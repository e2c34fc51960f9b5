#pragma once
// ClosedRange: the integers from `lower` to `upper`, both included. A range read from a device
// may be inverted (lower > upper); it then contains nothing, and callers check `isEmpty`.
#include <compare>

namespace cobaltine {

struct ClosedRange {
    int lower = 0;
    int upper = 0;

    [[nodiscard]] constexpr bool isEmpty() const { return lower > upper; }
    [[nodiscard]] constexpr bool contains(int v) const { return lower <= v && v <= upper; }
    // The nearest value inside the range (the range must not be empty).
    [[nodiscard]] constexpr int clamp(int v) const {
        return v < lower ? lower : (v > upper ? upper : v);
    }

    friend constexpr bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

}  // namespace cobaltine
