#pragma once
// ModelButton: one button or key of a known Razer product: its id (also its slot in the input
// layout), where it sits, what it is, and the action it has when it leaves the factory.
#include <cstdint>
#include <optional>

#include "peripherals/input/SlotLabel.h"
#include "razer_protocol/ButtonAction.h"
#include "razer_protocol/ButtonGroup.h"

namespace cobaltine::razer {

struct ModelButton {
    std::uint8_t id = 0;
    ButtonGroup group = ButtonGroup::main;
    SlotLabel label = SlotLabel::key;
    std::optional<int> number;  // side button 3; none when the label stands alone
    ButtonAction factory = ButtonAction::disabled();

    friend bool operator==(const ModelButton&, const ModelButton&) = default;
};

}  // namespace cobaltine::razer
