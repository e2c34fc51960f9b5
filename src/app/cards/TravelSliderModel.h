#pragma once
// TravelSliderModel: what a travel slider shows and commits. Travel is counted in tenths of a
// millimetre; while the slider is dragged its position (`draft`) is a real number, shown rounded
// to the nearest tenth (halves away from zero) and committed, rounded the same way, once the drag
// ends. Without a draft the committed value is shown and nothing is written.
#include <cmath>
#include <optional>

#include "peripherals/device/ClosedRange.h"

namespace cobaltine {

struct TravelSliderModel {
    int tenths = 0;
    ClosedRange range;
    std::optional<double> draft;

    // Halves away from zero, as the travel values are rounded everywhere.
    [[nodiscard]] static int rounded(double position) {
        return static_cast<int>(std::lround(position));
    }
    // The slider's position: the draft while there is one.
    [[nodiscard]] double position() const { return draft.value_or(tenths); }
    // The argument of "unit.millimetres": the position rounded to a tenth, in millimetres.
    [[nodiscard]] double millimetres() const { return rounded(position()) * 0.1; }
    // The value to commit when editing ends; none when the slider was never moved.
    [[nodiscard]] std::optional<int> committed() const {
        if (!draft) return std::nullopt;
        return rounded(*draft);
    }
};

}  // namespace cobaltine
