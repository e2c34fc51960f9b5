#pragma once
// The pointer part of the Razer command catalogue: DPI, DPI stages and polling rate. 16-bit
// values are big-endian.
#include <vector>

#include "razer_protocol/Command.h"

namespace cobaltine::razer::commands {

// Horizontal then vertical DPI.
[[nodiscard]] Command<std::vector<int>> dpi();
// Sends the low 16 bits of each value; callers pass values DPI::isValid accepts.
[[nodiscard]] WriteCommand setDPI(int dpi, int vertical);

}  // namespace cobaltine::razer::commands
