/*
 * Joins the bytes into one label; a space goes in only once the label has text, so empty input
 * gives "".
 */
#include "turtle_beach_device/protocol/VendorLabel.h"

#include <fmt/format.h>

namespace cobaltine::turtlebeach {

std::string vendorLabel(ByteView bytes, HexDigits digits) {
    std::string label;
    for (const std::uint8_t byte : bytes) {
        if (!label.empty()) label += ' ';
        label += digits == HexDigits::upper ? fmt::format("{:X}", byte) : fmt::format("{:x}", byte);
    }
    return label;
}

}  // namespace cobaltine::turtlebeach
