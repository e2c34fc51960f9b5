/*
 * Adds the chosen service's channel after the device's own lines, which include the service names.
 */
#include "peripherals/contract/ClassicLink.h"

namespace cobaltine {

std::vector<std::string> ClassicLink::report() const {
    std::vector<std::string> lines = device.report();
    lines.push_back("channel " + (service.channel ? std::to_string(*service.channel) : "-"));
    return lines;
}

}  // namespace cobaltine
