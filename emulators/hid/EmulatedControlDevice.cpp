#include "emulators/hid/EmulatedControlDevice.h"

#include <cerrno>

#include "device_hid/HIDError.h"

namespace cobaltine {

AnyResult<Bytes> EmulatedControlDevice::getFeature(std::uint8_t reportID, std::size_t length) {
    if (reportID != 0) return EmulatedHidDevice::getFeature(reportID, length);
    auto reply = emulator_->receive();
    if (reply && reply->size() > length) reply->resize(length);
    return reply;
}

AnyStatus EmulatedControlDevice::setFeature(std::uint8_t reportID, ByteView report) {
    if (reportID != 0) return EmulatedHidDevice::setFeature(reportID, report);
    return emulator_->send(report);
}

}  // namespace cobaltine
