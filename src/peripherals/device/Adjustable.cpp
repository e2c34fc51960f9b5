/*
 * Answers which values a setting may take, for both forms of `allowed`. The constructors choose
 * the form, and each query tests for one variant alternative and otherwise takes the other. A
 * range's grid starts at its lower bound: 5...20 in steps of 10 holds 5 and 15, but not 20. The
 * constructors do not check the current value against the allowed ones, so it may lie outside
 * them.
 */
#include "peripherals/device/Adjustable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace cobaltine {

Adjustable::Adjustable(int value, std::vector<int> options, Unit unit, std::optional<int> standard)
    : value(value), allowed(Options{std::move(options)}), unit(unit), standard(standard) {}

// Raising the step to 1 keeps the loop in values() finite and the divisor in accepts() and
// nearest() above zero.
Adjustable::Adjustable(int value, ClosedRange range, int step, Unit unit,
                       std::optional<int> standard)
    : value(value), allowed(Range{range, std::max(step, 1)}), unit(unit), standard(standard) {}

// The one-element list makes isEditable() false; clearing isBounded marks that the list is not a
// limit the device gave.
Adjustable Adjustable::unbounded(int value, Unit unit) {
    Adjustable a(value, std::vector<int>{value}, unit);
    a.isBounded = false;
    return a;
}

Adjustable Adjustable::toggle(bool isOn, bool isEditable) {
    const int v = toggleValue(isOn);
    return Adjustable(v, isEditable ? std::vector<int>{0, 1} : std::vector<int>{v}, Unit::toggle);
}

std::vector<int> Adjustable::values() const {
    if (const auto* o = std::get_if<Options>(&allowed)) return o->values;
    const auto& r = std::get<Range>(allowed);
    std::vector<int> result;
    // 64-bit walk: the last grid point may sit next to INT_MAX.
    for (std::int64_t v = r.range.lower; v <= r.range.upper; v += r.step)
        result.push_back(static_cast<int>(v));
    return result;
}

bool Adjustable::isEditable() const {
    if (const auto* o = std::get_if<Options>(&allowed))
        return std::any_of(o->values.begin(), o->values.end(), [&](int v) { return v != value; });
    const auto& r = std::get<Range>(allowed);
    if (r.range.isEmpty()) return false;
    // Widened first, because upper minus lower can exceed the range of int.
    const std::int64_t span = std::int64_t{r.range.upper} - r.range.lower;
    // With two grid points, at least one differs from the current value, whatever that is.
    if (span >= r.step) return true;  // two grid points or more
    return r.range.lower != value;    // only the lower bound is on the grid
}

ClosedRange Adjustable::bounds() const {
    if (const auto* r = std::get_if<Range>(&allowed)) return r->range;
    const auto& o = std::get<Options>(allowed).values;
    if (o.empty()) return {value, value};
    const auto [lo, hi] = std::minmax_element(o.begin(), o.end());
    return {*lo, *hi};
}

bool Adjustable::accepts(int v) const {
    if (const auto* o = std::get_if<Options>(&allowed))
        return std::find(o->values.begin(), o->values.end(), v) != o->values.end();
    const auto& r = std::get<Range>(allowed);
    if (!r.range.contains(v)) return false;
    // The remainder is taken from the lower bound, not from zero: with 5...20 in steps of 10, 15
    // leaves 0 and passes, 20 leaves 5 and fails.
    return (std::int64_t{v} - r.range.lower) % r.step == 0;
}

int Adjustable::nearest(double x) const {
    if (const auto* r = std::get_if<Range>(&allowed)) {
        const double lower = r->range.lower;
        const double upper = r->range.upper;
        // A value below the range counts as the lower bound; NaN counts as the lower bound too.
        const double from = (std::isnan(x) || x < lower) ? lower : x;
        // The number of whole steps above the lower bound: for 5...20 in steps of 10, x = 12 gives
        // 0.7, rounds to 1 and lands on 15.
        const double k = std::round((from - lower) / r->step);  // halves away from zero
        const double snapped = std::min(lower + k * r->step, upper);
        return static_cast<int>(snapped);
    }
    const auto& o = std::get<Options>(allowed).values;
    if (o.empty()) return value;
    int best = o.front();
    double bestDistance = std::abs(o.front() - x);
    for (int option : o) {
        const double distance = std::abs(option - x);
        // Strictly less, so the earlier option wins a tie: for 400 and 800, x = 600 gives 400. NaN
        // compares false each time and leaves the first option.
        if (distance < bestDistance) {
            best = option;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace cobaltine
