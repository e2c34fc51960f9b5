#pragma once
// The kernel bench's checks of the input side: the system key mapping on a uhid boot keyboard
// (a remapped key reads as its new key code on the event node, and back again) and the button
// listener on a uhid mouse.
#include <functional>
#include <optional>
#include <string>

#include "device_hid/HidNode.h"
#include "device_hid/HidNodeEvent.h"

namespace cobaltine::kernelbench {

struct Bench {
    std::function<void(bool holds, const std::string& what)> check;
    // The next watch event of that kind, waited for.
    std::function<std::optional<HidNode>(HidNodeEvent::Kind)> next;
};

void keyMapping(const Bench& bench);
void buttonListener(const Bench& bench);

}  // namespace cobaltine::kernelbench
