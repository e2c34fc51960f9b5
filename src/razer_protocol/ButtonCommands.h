#pragma once
// The button part of the Razer command catalogue: the remappable button ids and one button's or
// key's action per onboard profile. `button` and `setButton` address mouse buttons, `key` and
// `setKey` keyboard keys; the layouts are the same. None is stored: the profile is an argument.
#include <cstdint>
#include <vector>

#include "razer_protocol/ButtonAction.h"
#include "razer_protocol/Command.h"

namespace cobaltine::razer::commands {

// Count in byte 0 (1...79), the ids behind it; a zero or repeated id rejects the reply.
[[nodiscard]] Command<std::vector<std::uint8_t>> buttonIDs();
// Echo 2: a reply must repeat the profile and the id.
[[nodiscard]] Command<ButtonAction> button(std::uint8_t id, std::uint8_t profile);
[[nodiscard]] Command<ButtonAction> key(std::uint8_t id, std::uint8_t profile);
[[nodiscard]] WriteCommand setButton(std::uint8_t id, std::uint8_t profile,
                                     const ButtonAction& action);
[[nodiscard]] WriteCommand setKey(std::uint8_t id, std::uint8_t profile,
                                  const ButtonAction& action);

}  // namespace cobaltine::razer::commands
