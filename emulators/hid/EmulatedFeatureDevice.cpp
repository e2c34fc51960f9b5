#include "emulators/hid/EmulatedFeatureDevice.h"

#include <climits>

namespace cobaltine {

AnyResult<Bytes> EmulatedFeatureDevice::getFeature(std::uint8_t reportID, std::size_t length) {
    return emulator_->feature(reportID, static_cast<int>(std::min<std::size_t>(length, INT_MAX)));
}

AnyStatus EmulatedFeatureDevice::setFeature(std::uint8_t, ByteView report) {
    return emulator_->setFeature(report);
}

}  // namespace cobaltine
