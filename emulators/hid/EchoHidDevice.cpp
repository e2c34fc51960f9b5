#include "emulators/hid/EchoHidDevice.h"

#include <algorithm>

namespace cobaltine {

AnyResult<Bytes> EchoHidDevice::getFeature(std::uint8_t reportID, std::size_t length) {
    std::lock_guard guard(lock_);
    Bytes report = features_[reportID];
    report.resize(std::min({report.size(), length, replyLimit_.value_or(length)}));
    return report;
}

AnyStatus EchoHidDevice::setFeature(std::uint8_t reportID, ByteView report) {
    std::lock_guard guard(lock_);
    received_.emplace_back(report.begin(), report.end());
    features_[reportID].assign(report.begin(), report.end());
    return {};
}

AnyStatus EchoHidDevice::output(std::uint8_t, ByteView report) {
    {
        std::lock_guard guard(lock_);
        received_.emplace_back(report.begin(), report.end());
    }
    sendInput(Bytes(report.begin(), report.end()));
    return {};
}

std::vector<int> EchoHidDevice::batteryLevels() const {
    std::lock_guard guard(lock_);
    return batteryLevels_;
}

void EchoHidDevice::setReplyLimit(std::optional<std::size_t> length) {
    std::lock_guard guard(lock_);
    replyLimit_ = length;
}

void EchoHidDevice::setBatteryLevels(std::vector<int> levels) {
    std::lock_guard guard(lock_);
    batteryLevels_ = std::move(levels);
}

std::vector<Bytes> EchoHidDevice::received() const {
    std::lock_guard guard(lock_);
    return received_;
}

}  // namespace cobaltine
