#pragma once
// ButtonEntry: the action one button (mice) or key (keyboards) of a Razer profile holds.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "razer_protocol/ButtonAction.h"

namespace cobaltine::razer {

struct ButtonEntry {
    std::uint8_t id = 0;  // the device's button or key id
    ButtonAction action = ButtonAction::disabled();

    friend bool operator==(const ButtonEntry&, const ButtonEntry&) = default;
};

}  // namespace cobaltine::razer

template <>
struct std::hash<cobaltine::razer::ButtonEntry> {
    std::size_t operator()(const cobaltine::razer::ButtonEntry& entry) const noexcept {
        return std::hash<cobaltine::razer::ButtonAction>{}(entry.action) * 257 + entry.id;
    }
};
