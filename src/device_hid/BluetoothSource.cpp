#include "device_hid/BluetoothSource.h"

#include "device_hid/HIDError.h"

namespace cobaltine {

BluetoothSource::BluetoothSource(std::vector<BluetoothProfile> profiles,
                                 std::optional<Claims> claims)
    : profiles_(std::move(profiles)), claims_(std::move(claims)) {}

void BluetoothSource::start(OnChange) {}

AnyResult<std::shared_ptr<Peripheral>> BluetoothSource::peripheral(const DeviceCandidate&) {
    return HIDError::notFound().unexpected();
}

std::vector<HIDInterface> BluetoothSource::interfaces(const DeviceCandidate&) {
    return {};
}

std::vector<std::string> BluetoothSource::detection(const DeviceCandidate&) {
    return {};
}

void BluetoothSource::requestAccess() {}

}  // namespace cobaltine
