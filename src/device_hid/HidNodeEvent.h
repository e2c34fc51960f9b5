#pragma once
// HidNodeEvent: a node that arrived or left, as a backend's watch reports it.
#include "device_hid/HidNode.h"

namespace cobaltine {

struct HidNodeEvent {
    enum class Kind { arrived, removed };

    Kind kind = Kind::arrived;
    HidNode node{};

    friend bool operator==(const HidNodeEvent&, const HidNodeEvent&) = default;
};

}  // namespace cobaltine
