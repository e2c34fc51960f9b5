#pragma once
// The label of a vendor action: the bytes of a record the codecs cannot name, in hexadecimal
// without leading zeros, one space between ("0 0 B 1"). The Swarm II records write their digits
// in upper case, the Kone Pro Air buttons in lower case.
#include <string>

#include "peripherals/Bytes.h"

namespace cobaltine::turtlebeach {

enum class HexDigits { upper, lower };

[[nodiscard]] std::string vendorLabel(ByteView bytes, HexDigits digits);

}  // namespace cobaltine::turtlebeach
