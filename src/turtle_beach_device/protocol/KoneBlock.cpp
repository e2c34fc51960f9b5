/*
 * Maps a block to its fixed length through a switch; a value that is none of the five enumerators
 * gives 0.
 */
#include "turtle_beach_device/protocol/KoneBlock.h"

namespace cobaltine::turtlebeach::Kone {

std::size_t blockLength(Block block) {
    switch (block) {
        case Block::sensor:
            return 20;
        case Block::light:
            return 11;
        case Block::functions:
            return 28;
        case Block::entries:
        case Block::shifted:
            return 24;
    }
    return 0;
}

}  // namespace cobaltine::turtlebeach::Kone
