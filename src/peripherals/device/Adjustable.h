#pragma once
// Adjustable: one integer setting value with the values the device allows (an option list or a
// stepped range), its unit and the device's standard value. Power, sensor, switch, audio and
// brightness settings are all expressed this way; drivers check `accepts` before they write and
// screens use `values` and `nearest` to offer and snap values.
#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "peripherals/EnumNames.h"
#include "peripherals/device/ClosedRange.h"

namespace cobaltine {

class Adjustable {
  public:
    // An explicit list of allowed values, in the device's order (not necessarily sorted).
    struct Options {
        std::vector<int> values;
        friend bool operator==(const Options&, const Options&) = default;
    };
    // Every value from range.lower to range.upper lying a whole number of steps above the lower
    // bound. The step is at least 1.
    struct Range {
        ClosedRange range;
        int step = 1;
        friend bool operator==(const Range&, const Range&) = default;
    };
    using Allowed = std::variant<Options, Range>;

    enum class Unit { level, toggle, portion, percent, milliseconds, seconds, degrees };

    Adjustable(int value, std::vector<int> options, Unit unit,
               std::optional<int> standard = std::nullopt);
    // A step of 0 or below is taken as 1.
    Adjustable(int value, ClosedRange range, int step, Unit unit,
               std::optional<int> standard = std::nullopt);
    // A value that can be read but whose limits are unknown: only the current value is allowed.
    [[nodiscard]] static Adjustable unbounded(int value, Unit unit);
    // 1 or 0 with unit toggle; both allowed when editable, else only the current one.
    [[nodiscard]] static Adjustable toggle(bool isOn, bool isEditable);
    // The value of a toggle that is on or off (named apart from the `value` field).
    [[nodiscard]] static constexpr int toggleValue(bool isOn) { return isOn ? 1 : 0; }

    int value;
    Allowed allowed;
    Unit unit;
    std::optional<int> standard;
    bool isBounded = true;

    [[nodiscard]] bool isOn() const { return value != 0; }
    // The allowed values: the options in their order, or every grid point of the range.
    [[nodiscard]] std::vector<int> values() const;
    // At least one allowed value differs from the current one.
    [[nodiscard]] bool isEditable() const;
    // The range itself; smallest to largest option; value...value for an empty option list.
    [[nodiscard]] ClosedRange bounds() const;
    [[nodiscard]] bool accepts(int v) const;
    // The allowed value a requested real number (a slider position) snaps to.
    [[nodiscard]] int nearest(double x) const;

    friend bool operator==(const Adjustable&, const Adjustable&) = default;
};

template <>
struct EnumNames<Adjustable::Unit> {
    static constexpr std::array cases{
        NamedCase{Adjustable::Unit::level, "level"},
        NamedCase{Adjustable::Unit::toggle, "toggle"},
        NamedCase{Adjustable::Unit::portion, "portion"},
        NamedCase{Adjustable::Unit::percent, "percent"},
        NamedCase{Adjustable::Unit::milliseconds, "milliseconds"},
        NamedCase{Adjustable::Unit::seconds, "seconds"},
        NamedCase{Adjustable::Unit::degrees, "degrees"},
    };
};

}  // namespace cobaltine
