/*
 * Both text forms write the fixed description and leave the identifier's value unread.
 */
#include "peripherals/device/HostID.h"

#include <ostream>

namespace cobaltine {

std::ostream& operator<<(std::ostream& out, const HostID&) {
    return out << HostID::description;
}

std::string toString(const HostID&) {
    return std::string(HostID::description);
}

}  // namespace cobaltine
