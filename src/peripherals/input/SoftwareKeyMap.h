#pragma once
// SoftwareKeyMap: the rules by which a keyboard without on-board remapping is remapped by the
// system instead: its drawing and the application's stored assignments become an input layout,
// an input table and the list of usage-to-usage remaps handed to the system key mapping.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputLayout.h"
#include "peripherals/input/InputTable.h"
#include "peripherals/input/KeyRemap.h"
#include "peripherals/input/KeyboardArrangement.h"

namespace cobaltine::SoftwareKeyMap {

// The only input set of a software keyboard.
inline constexpr int set = 1;
// The HID usage pages of the two kinds of action a key can be remapped to.
inline constexpr std::uint64_t keyboardPage = 0x07;
inline constexpr std::uint64_t consumerPage = 0x0C;

// The keyboard usages offered to the editor: the common keys, then 0x32 and 0x64 (the ISO keys),
// then the eight modifiers 0xE0 to 0xE7.
[[nodiscard]] const std::vector<std::uint8_t>& keys();
// The consumer keys offered: the playback keys, then the screen keys.
[[nodiscard]] const std::vector<InputAction>& choices();

// The usage an action sends, as page × 2^32 + usage: a media action or a key without modifiers;
// none for anything else.
[[nodiscard]] std::optional<std::uint64_t> usage(const std::optional<InputAction>& action);

// The layout of a drawing: one profile set, keys and media editable, every key whose own action
// sends no usage locked.
[[nodiscard]] InputLayout layout(const KeyboardArrangement& arrangement);
// One entry per slot of the drawing: its assignment, else its own action, else native.
[[nodiscard]] InputTable table(const KeyboardArrangement& arrangement,
                               const std::map<int, InputAction>& assigned);
// For each slot whose own action and assignment both send a usage, and different ones: the remap
// from the first to the second. Unassigned keys give nothing.
[[nodiscard]] std::vector<KeyRemap> remaps(const KeyboardArrangement& arrangement,
                                           const std::map<int, InputAction>& assigned);

}  // namespace cobaltine::SoftwareKeyMap
