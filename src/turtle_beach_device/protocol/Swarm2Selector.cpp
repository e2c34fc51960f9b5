/*
 * Maps each block to its fixed reply size, with 0 standing for a size that depends on the record
 * count.
 */
#include "turtle_beach_device/protocol/Swarm2Selector.h"

namespace cobaltine::turtlebeach::Swarm2 {

int replySize(Selector selector) {
    switch (selector) {
        case Selector::idle:
            return 5;
        case Selector::status:
            return 12;
        case Selector::sensor:
            return 48;
        case Selector::profile:
            return 6;
        case Selector::buttons:
        case Selector::layer:
            return 0;
        case Selector::debounce:
            return 6;
    }
    // Reached only by a value that is none of the enumerators, such as one cast from a raw byte.
    return 0;
}

}  // namespace cobaltine::turtlebeach::Swarm2
