#pragma once
// The kernel bench's checks of the input side: the system key mapping on a uhid boot keyboard
// (a remapped key reads as its new key code on the event node, and back again) and the button
// listener on a uhid mouse; a key mapping that the software keys change while a key of it is held
// leaves no key down, and one that a killed run left is cleared by the next start.
#include "tests/kernel/guest/Bench.h"

namespace cobaltine::kernelbench {

void keyMapping(const Bench& bench);
void heldKeyMapping(const Bench& bench);
void buttonListener(const Bench& bench);

}  // namespace cobaltine::kernelbench
