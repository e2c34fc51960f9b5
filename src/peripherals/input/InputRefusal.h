#pragma once
// InputRefusal: why planning refused a batch of assignments.
#include <optional>
#include <utility>

#include "peripherals/input/InputAction.h"

namespace cobaltine {

class InputRefusal {
  public:
    enum class Kind {
        // The table's set is not one of the layout's, or an entry's slot is not one of the
        // layout's slots or not in the table.
        unknownSlot,
        // Two entries of the batch name the same slot.
        duplicate,
        // An action may not be assigned there, or an action allowed once would be on two slots.
        action,
        // The batch would remove the last slot meeting a requirement (requirement()).
        required,
    };

    [[nodiscard]] static InputRefusal unknownSlot() { return InputRefusal(Kind::unknownSlot, {}); }
    [[nodiscard]] static InputRefusal duplicate() { return InputRefusal(Kind::duplicate, {}); }
    [[nodiscard]] static InputRefusal action() { return InputRefusal(Kind::action, {}); }
    // The requirement's action; none when the requirement is a whole kind.
    [[nodiscard]] static InputRefusal required(std::optional<InputAction> requirement) {
        return InputRefusal(Kind::required, std::move(requirement));
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    // For `required`: the required action, none for a whole kind. None for the other kinds.
    [[nodiscard]] const std::optional<InputAction>& requirement() const { return requirement_; }

    friend bool operator==(const InputRefusal&, const InputRefusal&) = default;

  private:
    InputRefusal(Kind kind, std::optional<InputAction> requirement)
        : kind_(kind), requirement_(std::move(requirement)) {}
    Kind kind_;
    std::optional<InputAction> requirement_;
};

}  // namespace cobaltine
