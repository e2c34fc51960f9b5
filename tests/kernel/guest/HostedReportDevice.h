#pragma once
// HostedReportDevice: an emulator's report device behind /dev/uhid. The input reports the emulator
// sends go to the kernel through the host; the forward is cut before the host goes, so no report
// reaches a host being destroyed.
#include <memory>
#include <utility>

#include "emulators/hid/EmulatedReportDevice.h"
#include "tests/kernel/guest/UhidHost.h"

namespace cobaltine::kernelbench {

struct HostedReportDevice {
    std::shared_ptr<EmulatedReportDevice> device;
    std::unique_ptr<UhidHost> host;

    HostedReportDevice(std::shared_ptr<EmulatedReportDevice> hosted, UhidHost::Identity identity)
        : device(std::move(hosted)), host(std::make_unique<UhidHost>(device, std::move(identity))) {
        device->setForward([host = host.get()](Bytes report) { (void)host->input(report); });
    }
    ~HostedReportDevice() { device->setForward({}); }
    HostedReportDevice(const HostedReportDevice&) = delete;
    HostedReportDevice& operator=(const HostedReportDevice&) = delete;
};

}  // namespace cobaltine::kernelbench
