#pragma once
// InputEntry: one assignment: a slot of the device's layout and the action it gets.
#include <cstddef>
#include <functional>

#include "peripherals/input/InputAction.h"

namespace cobaltine {

struct InputEntry {
    int slot;
    InputAction action;

    friend bool operator==(const InputEntry&, const InputEntry&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::InputEntry> {
    std::size_t operator()(const cobaltine::InputEntry& entry) const noexcept {
        return std::hash<int>{}(entry.slot) * 31 +
               std::hash<cobaltine::InputAction>{}(entry.action);
    }
};
