#pragma once
// SoftwareAssignments: the application's stored software assignments of one keyboard.
#include <map>
#include <optional>

#include "peripherals/input/InputAction.h"

namespace cobaltine {

class SoftwareAssignments {
  public:
    virtual ~SoftwareAssignments() = default;

    [[nodiscard]] virtual std::map<int, InputAction> assigned() = 0;
    // None removes the slot's assignment.
    virtual void assign(const std::optional<InputAction>& action, int slot) = 0;
};

}  // namespace cobaltine
