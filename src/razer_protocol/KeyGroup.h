#pragma once
// KeyGroup: sets of analog keys a user can pick at once.
#include <array>
#include <vector>

#include "peripherals/EnumNames.h"
#include "razer_protocol/KeyTravel.h"

namespace cobaltine::razer {

enum class KeyGroup { all, letters, digits, wasd, arrows, modifiers };

// The group's key ids: `all` is every analog key followed by the 17 keypad keys.
[[nodiscard]] std::vector<KeyTravel::KeyID> keyIDs(KeyGroup group);

}  // namespace cobaltine::razer

namespace cobaltine {

template <>
struct EnumNames<razer::KeyGroup> {
    static constexpr std::array cases{
        NamedCase{razer::KeyGroup::all, "all"},
        NamedCase{razer::KeyGroup::letters, "letters"},
        NamedCase{razer::KeyGroup::digits, "digits"},
        NamedCase{razer::KeyGroup::wasd, "wasd"},
        NamedCase{razer::KeyGroup::arrows, "arrows"},
        NamedCase{razer::KeyGroup::modifiers, "modifiers"},
    };
};

}  // namespace cobaltine
