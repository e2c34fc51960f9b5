#pragma once
// InputTable: the assignments of one profile or layer (the InputSet with id `set`) as the device
// reports them, one entry per slot.
#include <vector>

#include "peripherals/input/InputEntry.h"

namespace cobaltine {

struct InputTable {
    int set = 0;
    std::vector<InputEntry> entries;

    // A copy in which every entry of the entry's slot takes its action. The set and the order
    // stay; a slot the table does not have is not added.
    [[nodiscard]] InputTable applying(const InputEntry& entry) const {
        InputTable copy = *this;
        for (InputEntry& e : copy.entries)
            if (e.slot == entry.slot) e.action = entry.action;
        return copy;
    }

    friend bool operator==(const InputTable&, const InputTable&) = default;
};

}  // namespace cobaltine
