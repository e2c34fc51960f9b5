#pragma once
// Bench: what a group of the kernel bench's checks is handed: the check that prints and counts,
// and the watch of the HID backend.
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

}  // namespace cobaltine::kernelbench
