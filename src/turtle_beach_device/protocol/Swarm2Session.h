#pragma once
// Swarm2::Session: the two session orders that open and close a receiver session, built once.
#include "turtle_beach_device/protocol/Swarm2Message.h"

namespace cobaltine::turtlebeach::Swarm2 {

struct Session {
    // The session order with payload [0x00].
    [[nodiscard]] static const Message& open();
    // The session order with payload [0x07].
    [[nodiscard]] static const Message& close();
};

}  // namespace cobaltine::turtlebeach::Swarm2
