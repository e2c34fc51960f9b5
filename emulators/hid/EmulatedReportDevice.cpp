#include "emulators/hid/EmulatedReportDevice.h"

#include <algorithm>
#include <cerrno>

#include "device_hid/HIDError.h"
#include "device_hid/HIDProperties.h"

namespace cobaltine {

EmulatedReportDevice::EmulatedReportDevice(Token, std::shared_ptr<ReportEmulator> emulator,
                                           HidNodeProperties properties)
    : emulator_(std::move(emulator)), properties_(std::move(properties)) {
    const HIDInterface interface =
        HIDProperties::interface(HidNode{.name = {}, .properties = properties_}, false);
    inputLengths_ = interface.inputReports(HIDUsage{interface.usagePage, interface.usage});
}

std::shared_ptr<EmulatedReportDevice> EmulatedReportDevice::make(
    std::shared_ptr<ReportEmulator> emulator, HidNodeProperties properties) {
    auto device = std::make_shared<EmulatedReportDevice>(Token{}, emulator, std::move(properties));
    std::weak_ptr<EmulatedReportDevice> weak = device;
    emulator->setSink([weak](Bytes report) {
        if (auto host = weak.lock()) host->received(std::move(report));
    });
    return device;
}

void EmulatedReportDevice::setForward(std::function<void(Bytes)> forward) {
    std::lock_guard guard(lastLock_);
    forward_ = std::move(forward);
}

void EmulatedReportDevice::received(Bytes report) {
    std::function<void(Bytes)> forward;
    {
        std::lock_guard guard(lastLock_);
        if (!report.empty()) last_[report[0]] = report;
        forward = forward_;
    }
    if (forward) forward(report);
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
        const auto declared = inputLengths_.find(reportID);
        if (declared == inputLengths_.end()) return HIDError::io(EPIPE).unexpected();
        report.assign(std::min(length, static_cast<std::size_t>(declared->second)), 0);
        report[0] = reportID;
    } else {
        report = last->second;
        if (report.size() > length) report.resize(length);
    }
    return report;
}

}  // namespace cobaltine
