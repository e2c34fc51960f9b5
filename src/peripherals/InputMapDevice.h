#pragma once
// InputMapDevice: button and key assignments, per input set (a profile or a layer).
#include <optional>
#include <vector>

#include "peripherals/InputEntry.h"
#include "peripherals/InputLayout.h"
#include "peripherals/InputResult.h"
#include "peripherals/InputTable.h"
#include "peripherals/Result.h"

namespace cobaltine {

class InputMapDevice {
  public:
    virtual ~InputMapDevice() = default;

    [[nodiscard]] virtual Result<std::optional<InputLayout>> inputLayout() = 0;
    [[nodiscard]] virtual Result<InputTable> inputTable(int set) = 0;
    [[nodiscard]] virtual Status setInput(const InputEntry& entry, int set) = 0;
    // Writes a batch. The default writes the entries one at a time, without planning them.
    [[nodiscard]] virtual Result<InputResult> setInputs(const std::vector<InputEntry>& entries,
                                                        int set);
};

}  // namespace cobaltine
