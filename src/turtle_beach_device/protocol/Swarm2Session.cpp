/*
 * Makes the two one-byte messages as function-local statics: each is built on the first call to
 * its function, and the returned reference stays valid until the program exits.
 */
#include "turtle_beach_device/protocol/Swarm2Session.h"

#include <array>
#include <cstdint>

#include "turtle_beach_device/protocol/Swarm2Order.h"

namespace cobaltine::turtlebeach::Swarm2 {

namespace {

Message sessionOrder(std::uint8_t payload) {
    const std::array<std::uint8_t, 1> bytes{payload};
    return *message(Order::session, bytes);  // one byte always fits
}

}  // namespace

const Message& Session::open() {
    static const Message message = sessionOrder(0x00);
    return message;
}

const Message& Session::close() {
    static const Message message = sessionOrder(0x07);
    return message;
}

}  // namespace cobaltine::turtlebeach::Swarm2
