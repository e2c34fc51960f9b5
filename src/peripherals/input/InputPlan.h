#pragma once
// InputPlan: what planning a batch of assignments yields: the writes that are really needed, in
// batch order, and whether an entry was left out because its slot is locked.
#include <vector>

#include "peripherals/input/InputEntry.h"

namespace cobaltine {

struct InputPlan {
    std::vector<InputEntry> writes{};
    bool skippedLocked = false;

    friend bool operator==(const InputPlan&, const InputPlan&) = default;
};

}  // namespace cobaltine
