#pragma once
// ApplyResult: what one batch of button or key assignments did to a profile. Each list holds ids
// in the order they were attempted; an id that was never attempted is in no list.
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/contract/PeripheralError.h"
#include "razer_device/ButtonTable.h"

namespace cobaltine::razer {

struct ApplyResult {
    ButtonTable table;                       // the table after this batch's successful writes
    std::vector<std::uint8_t> applied{};     // written, read back and settled
    std::vector<std::uint8_t> rejected{};    // refused by the device
    std::vector<std::uint8_t> unverified{};  // read back differently, the previous action put back
    // Not written in this batch, so that a primary click stays reachable.
    std::vector<std::uint8_t> withheld{};
    std::optional<PeripheralError> interruption{};  // the error that stopped the batch

    friend bool operator==(const ApplyResult&, const ApplyResult&) = default;
};

}  // namespace cobaltine::razer
