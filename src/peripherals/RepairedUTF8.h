#pragma once
// repairedUTF8: the UTF-8 text of outside bytes (a journal's names, a device's texts), with each
// maximal ill-formed subsequence replaced by one U+FFFD (the usual replacement practice, so
// names read the same everywhere).
#include <string>

#include "peripherals/Bytes.h"

namespace cobaltine {

[[nodiscard]] std::string repairedUTF8(ByteView bytes);

}  // namespace cobaltine
