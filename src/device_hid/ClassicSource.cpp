#include "device_hid/ClassicSource.h"

#include "device_hid/HIDError.h"

namespace cobaltine {

ClassicSource::ClassicSource(std::vector<ClassicProfile> profiles)
    : profiles_(std::move(profiles)) {}

void ClassicSource::start(OnChange) {}

AnyResult<std::shared_ptr<Peripheral>> ClassicSource::peripheral(const DeviceCandidate&) {
    return HIDError::notFound().unexpected();
}

std::vector<HIDInterface> ClassicSource::interfaces(const DeviceCandidate&) {
    return {};
}

std::vector<std::string> ClassicSource::detection(const DeviceCandidate&) {
    return {};
}

void ClassicSource::accessRequested() {}

}  // namespace cobaltine
