#pragma once
// DPIList: the DPI range a sensor's DPI list describes. The list holds DPI values, each ending a
// segment, and step markers (0xE000 + step) that set the step of the segment ending at the next
// value; a 0 ends the list. Without a marker a segment's step is the distance to the previous
// value, so a list of discrete values (400, 800, 1600) becomes segments of uneven steps.
#include <optional>
#include <vector>

#include "peripherals/device/DPIRange.h"

namespace cobaltine::logitech::DPIList {

inline constexpr int stepMark = 0xE000;

// None for an empty list, a first value of 0xE000 or more, or a list DPIRange refuses.
[[nodiscard]] std::optional<DPIRange> range(const std::vector<int>& list);

}  // namespace cobaltine::logitech::DPIList
