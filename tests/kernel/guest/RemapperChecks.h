#pragma once
// The kernel bench's checks of the software remapper's pointer tap on a uhid mouse: what readers
// of the mouse's own node, of its uinput clone and of the virtual keyboard see while it holds the
// mouse and after, held buttons across switch-on and unplugging, and the button listener hearing
// a held press.
#include "tests/kernel/guest/Bench.h"

namespace cobaltine::kernelbench {

void remapper(const Bench& bench);

}  // namespace cobaltine::kernelbench
