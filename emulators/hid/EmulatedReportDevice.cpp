#include "emulators/hid/EmulatedReportDevice.h"

#include "device_hid/HIDError.h"

namespace cobaltine {

std::shared_ptr<EmulatedReportDevice> EmulatedReportDevice::make(
    std::shared_ptr<ReportEmulator> emulator, HidNodeProperties properties) {
    auto device = std::make_shared<EmulatedReportDevice>(Token{}, emulator, std::move(properties));
    std::weak_ptr<EmulatedReportDevice> weak = device;
    emulator->setSink([weak](Bytes report) {
        if (auto host = weak.lock()) host->received(std::move(report));
    });
    return device;
}

void EmulatedReportDevice::received(Bytes report) {
    if (!report.empty()) {
        std::lock_guard guard(lastLock_);
        last_[report[0]] = report;
    }
    sendInput(std::move(report));
}

AnyStatus EmulatedReportDevice::output(std::uint8_t, ByteView report) {
    emulator_->output(report);
    return {};
}

AnyResult<Bytes> EmulatedReportDevice::getInput(std::uint8_t reportID, std::size_t length) {
    if (length == 0) return HIDError::invalidLength().unexpected();
    std::lock_guard guard(lastLock_);
    const auto last = last_.find(reportID);
    Bytes report;
    if (last == last_.end()) {
        // Before the device sent anything the report holds zeros.
        report.assign(length, 0);
        report[0] = reportID;
    } else {
        report = last->second;
        if (report.size() > length) report.resize(length);
    }
    return report;
}

}  // namespace cobaltine
