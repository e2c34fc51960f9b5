#pragma once
// InputResult: the outcome of writing a batch of assignments.
#include <optional>
#include <vector>

#include "peripherals/contract/PeripheralError.h"
#include "peripherals/input/InputEntry.h"

namespace cobaltine {

struct InputResult {
    std::vector<InputEntry> applied{};              // written successfully, in the order written
    std::vector<int> rejected{};                    // refused by the device, in the order tried
    std::vector<int> unverified{};                  // written but not confirmed, in the order tried
    std::vector<int> withheld{};                    // left out by a device's own batch write
    std::optional<PeripheralError> interruption{};  // what stopped the batch; none when all tried

    friend bool operator==(const InputResult&, const InputResult&) = default;
};

}  // namespace cobaltine
