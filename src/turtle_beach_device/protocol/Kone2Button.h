#pragma once
// Kone2::Button and Kone2::Buttons: the Kone II's button block (12 base records at byte 3 and 12
// Easy-Shift layer records at byte 51, 4 bytes each) decoded with the Burst II Air's record codec,
// and the editor's tables for its buttons.
#include <set>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputEntry.h"
#include "peripherals/input/ProvenActions.h"

namespace cobaltine::turtlebeach::Kone2 {

namespace Button {
// The Swarm II kinds plus held DPI, held stage, held wheel and system control.
[[nodiscard]] const std::set<InputAction::Kind>& editable();
// The Swarm II choices, the five stage actions, the two wheel roles, the system actions.
[[nodiscard]] const std::vector<InputAction>& choices();
// The Burst II Air's proven actions and kinds, with the Kone II's own source.
[[nodiscard]] const ProvenActions& proven();
}  // namespace Button

namespace Buttons {
// One entry per record of a 101-byte block, slots 0 to 11, of the base or the layer half, for
// the profile of the block's byte 2; empty for a block too short.
[[nodiscard]] std::vector<InputEntry> entries(ByteView block, bool isLayer);
}  // namespace Buttons

}  // namespace cobaltine::turtlebeach::Kone2
