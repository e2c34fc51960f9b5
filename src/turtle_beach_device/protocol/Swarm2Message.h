#pragma once
// Swarm2::Message: the 64 bytes of one outgoing Swarm II feature report. Made by applying an
// order to a payload (Swarm2Order.h), never directly.
#include "peripherals/Bytes.h"

namespace cobaltine::turtlebeach::Swarm2 {

struct Message {
    Bytes bytes;

    friend bool operator==(const Message&, const Message&) = default;
};

}  // namespace cobaltine::turtlebeach::Swarm2
