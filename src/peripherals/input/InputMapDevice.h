#pragma once
// InputMapDevice: button and key assignments, per input set (a profile or a layer).
#include <optional>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/input/InputEntry.h"
#include "peripherals/input/InputLayout.h"
#include "peripherals/input/InputResult.h"
#include "peripherals/input/InputTable.h"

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
