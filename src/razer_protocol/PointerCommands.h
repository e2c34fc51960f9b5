#pragma once
// The pointer part of the Razer command catalogue: DPI, DPI stages and polling rate. 16-bit
// values are big-endian.
#include <optional>
#include <vector>

#include "peripherals/device/DPIStages.h"
#include "peripherals/device/PollingRate.h"
#include "razer_protocol/Command.h"
#include "razer_protocol/PollingKind.h"

namespace cobaltine::razer::commands {

// Horizontal then vertical DPI.
[[nodiscard]] Command<std::vector<int>> dpi();
// Sends the low 16 bits of each value; callers pass values DPI::isValid accepts.
[[nodiscard]] WriteCommand setDPI(int dpi, int vertical);

// Active id, then up to five 7-byte stage records (id, DPI, vertical DPI, two ignored bytes).
[[nodiscard]] Command<DPIStages> dpiStages();
// Callers pass lists DPIStageRules::isValid accepts; more than five stages is a programming
// error.
[[nodiscard]] WriteCommand setDPIStages(const DPIStages& stages);

[[nodiscard]] Command<PollingRate> pollingRate(PollingKind kind);
// None when the rate's hertz has no code in its kind's table. A high-frequency rate goes to the
// memory slot.
[[nodiscard]] std::optional<WriteCommand> setPollingRate(const PollingRate& rate);

}  // namespace cobaltine::razer::commands
