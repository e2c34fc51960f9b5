#pragma once
// Where one stepper press leads. Both land on a value the device allows, so a press never sends
// a value the device would refuse; none means the direction has nowhere to go (its arrow is
// disabled).
#include <optional>

#include "app/cards/StepDirection.h"
#include "peripherals/device/Adjustable.h"
#include "peripherals/device/DPIRange.h"

namespace cobaltine {

// The DPI one step of the current segment away, snapped to the range's grid. From the top of a
// segment the plain step can fall between the next segment's grid points; snapping keeps it on
// the grid, and the result always lies in the pressed direction.
[[nodiscard]] std::optional<int> dpiStep(const DPIRange& range, int dpi, StepDirection direction);

// The next or previous allowed value of a stepped range (the grid point just above or below the
// current value), rather than value ± step, which clamping at the range's end could leave off the
// grid.
[[nodiscard]] std::optional<int> adjustableStep(const Adjustable& choice, StepDirection direction);

}  // namespace cobaltine
