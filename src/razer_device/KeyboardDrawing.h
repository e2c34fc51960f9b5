#pragma once
// The drawing of a Razer keyboard model in the input editor: the standard keys of its size that
// one of its buttons stands for, re-slotted to that button's id, its controls (macro keys, media
// keys, dial) drawn apart to the right, and the legends and caps of its keys.
#include <vector>

#include "peripherals/input/KeyboardArrangement.h"
#include "razer_protocol/KeyboardModel.h"
#include "razer_protocol/ModelButton.h"

namespace cobaltine::razer {

// `buttons` are the model's buttons that the device has, in model order.
[[nodiscard]] KeyboardArrangement arrangement(const KeyboardModel& model, bool isISO,
                                              const std::vector<ModelButton>& buttons);

}  // namespace cobaltine::razer
