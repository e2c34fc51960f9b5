#pragma once
// HidNode: one HID interface as a backend lists it: the name the backend opens it by (a hidraw
// node's name on Linux) and its properties as read on arrival. A name may come back for another
// device later; the registry id tells the two apart.
#include <string>

#include "device_hid/HidNodeProperties.h"

namespace cobaltine {

struct HidNode {
    std::string name{};
    HidNodeProperties properties{};

    friend bool operator==(const HidNode&, const HidNode&) = default;
};

}  // namespace cobaltine
