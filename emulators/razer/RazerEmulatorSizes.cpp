// The data size of every request the emulated device answers, as the command catalogue gives it.
// A request of a known command with another size is malformed: the device refuses it instead of
// answering from, or keeping, the bytes it holds.
#include <array>

#include "emulators/razer/RazerEmulator.h"

namespace cobaltine::razer {

namespace {

// The data sizes least...most that a request of the command may carry.
struct DataSizes {
    std::uint8_t commandClass;
    std::uint8_t commandID;
    std::uint8_t least;
    std::uint8_t most;
};

// A command with more than one row is answered with any of them.
constexpr std::array catalogue{
    // Identity, polling and the keyboard layout.
    DataSizes{0x00, 0x81, 0x02, 0x02},  // firmware
    DataSizes{0x00, 0x82, 0x16, 0x16},  // serial number
    DataSizes{0x00, 0x85, 0x01, 0x01},  // classic polling rate
    DataSizes{0x00, 0x05, 0x01, 0x01},
    // A polling slot: the memory slot's rate alone (1), or a slot named by its id (2).
    DataSizes{0x00, 0xC0, 0x01, 0x02},
    DataSizes{0x00, 0x40, 0x02, 0x02},
    DataSizes{0x00, 0x86, 0x02, 0x02},  // keyboard layout
    // Buttons and keys, wheel switches and analog keys.
    DataSizes{0x02, 0x84, 0x0A, 0x0A},  // button ids
    DataSizes{0x02, 0x84, 0x28, 0x28},  // the same list read as a survey, with a longer window
    DataSizes{0x02, 0x8C, 0x0A, 0x0A},
    DataSizes{0x02, 0x0C, 0x0A, 0x0A},
    DataSizes{0x02, 0x8D, 0x0A, 0x0A},
    DataSizes{0x02, 0x0D, 0x0A, 0x0A},
    DataSizes{0x02, 0x94, 0x02, 0x02},
    DataSizes{0x02, 0x14, 0x02, 0x02},
    DataSizes{0x02, 0x96, 0x02, 0x02},
    DataSizes{0x02, 0x16, 0x02, 0x02},
    DataSizes{0x02, 0x97, 0x02, 0x02},
    DataSizes{0x02, 0x17, 0x02, 0x02},
    // Key travel: 0x00, the profile, then 1 to 15 actuation records of 5 bytes or 1 to 13
    // rapid-trigger records of 6 bytes (whole records are checked with the batch).
    DataSizes{0x02, 0x99, 2 + 5, 2 + 5 * 15},
    DataSizes{0x02, 0x19, 2 + 5, 2 + 5 * 15},
    DataSizes{0x02, 0x9A, 2 + 6, 2 + 6 * 13},
    DataSizes{0x02, 0x1A, 2 + 6, 2 + 6 * 13},
    DataSizes{0x02, 0xA0, 0x02, 0x02},  // continuous rapid trigger
    DataSizes{0x02, 0x20, 0x02, 0x02},
    DataSizes{0x02, 0xA1, 0x04, 0x04},  // snap tap
    DataSizes{0x02, 0x21, 0x04, 0x04},
    // DPI and DPI stages.
    DataSizes{0x04, 0x85, 0x07, 0x07},
    DataSizes{0x04, 0x05, 0x07, 0x07},
    DataSizes{0x04, 0x86, 0x26, 0x26},
    DataSizes{0x04, 0x06, 0x26, 0x26},
    // Profiles.
    DataSizes{0x05, 0x80, 0x0A, 0x0A},  // count
    DataSizes{0x05, 0x81, 0x0A, 0x0A},  // ids
    DataSizes{0x05, 0x84, 0x0A, 0x0A},  // active
    DataSizes{0x05, 0x04, 0x01, 0x01},
    DataSizes{0x05, 0x02, 0x01, 0x01},  // create
    DataSizes{0x05, 0x03, 0x01, 0x01},  // delete
    // Power and the receiver's indicators.
    DataSizes{0x07, 0x80, 0x02, 0x02},  // battery
    DataSizes{0x07, 0x84, 0x02, 0x02},  // charging
    DataSizes{0x07, 0x83, 0x02, 0x02},  // idle time
    DataSizes{0x07, 0x03, 0x02, 0x02},
    DataSizes{0x07, 0x81, 0x01, 0x01},  // low-battery threshold
    DataSizes{0x07, 0x01, 0x01, 0x01},
    DataSizes{0x07, 0x95, 0x03, 0x03},
    DataSizes{0x07, 0x15, 0x03, 0x03},
    // Lift-off.
    DataSizes{0x0B, 0x8B, 0x04, 0x04},
    DataSizes{0x0B, 0x0B, 0x04, 0x04},
    // Lighting: an effect is written with 2 bytes of address and 4 to 10 parameter bytes.
    DataSizes{0x0F, 0x80, 0x0A, 0x0A},  // zone list
    DataSizes{0x0F, 0x80, 0x32, 0x32},  // the same list read as a survey, with a longer window
    DataSizes{0x0F, 0x84, 0x03, 0x03},
    DataSizes{0x0F, 0x04, 0x03, 0x03},
    DataSizes{0x0F, 0x82, 0x0C, 0x0C},
    DataSizes{0x0F, 0x02, 2 + 4, 2 + 10},
};

}  // namespace

bool RazerEmulator::hasCommandSize(const Report& request) {
    bool isListed = false;
    for (const DataSizes& sizes : catalogue) {
        if (sizes.commandClass != request.commandClass || sizes.commandID != request.commandID)
            continue;
        if (request.dataSize >= sizes.least && request.dataSize <= sizes.most) return true;
        isListed = true;
    }
    // A command the device has no size for is one it does not answer at all.
    return !isListed;
}

}  // namespace cobaltine::razer
