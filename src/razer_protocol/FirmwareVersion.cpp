/*
 * Turns a firmware version into text: 2 and 5 give "2.05", 1 and 123 give "1.123".
 */
#include "razer_protocol/FirmwareVersion.h"

#include <fmt/format.h>

namespace cobaltine::razer {

std::string FirmwareVersion::description() const {
    return fmt::format("{}.{:02}", major, minor);
}

}  // namespace cobaltine::razer
