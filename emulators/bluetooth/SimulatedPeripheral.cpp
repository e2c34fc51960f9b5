/*
 * Writes the low 48 bits of the numeric address as six lowercase hex pairs joined by colons,
 * highest byte first.
 */
#include "emulators/bluetooth/SimulatedPeripheral.h"

#include <fmt/format.h>

namespace cobaltine {

std::string SimulatedPeripheral::addressText() const {
    std::string text;
    for (int shift = 40; shift >= 0; shift -= 8)
        text += fmt::format("{}{:02x}", shift == 40 ? "" : ":", (address >> shift) & 0xFF);
    return text;
}

}  // namespace cobaltine
