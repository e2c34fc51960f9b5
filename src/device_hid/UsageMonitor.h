#pragma once
// UsageMonitor: the device source of one usage profile: any vendor's USB device that exposes a
// standard HID usage with feature reports inside it (the LampArray usage). It opens a device with
// the profile's `make` over a USBTransport bounded to the feature reports of that usage, so the
// driver reaches nothing else of the device. Opening fails with HIDError::notFound for a
// candidate no longer selected or an interface without feature reports in the usage, with the
// transport's HIDError, or with the error of `make`.
#include <memory>
#include <string>
#include <vector>

#include "device_hid/Claims.h"
#include "device_hid/HIDSource.h"
#include "device_hid/HidBackend.h"
#include "peripherals/contract/UsageProfile.h"

namespace cobaltine {

class UsageMonitor final : public HIDSource {
  public:
    UsageMonitor(std::shared_ptr<HidBackend> backend, UsageProfile profile, Claims claims);

    [[nodiscard]] std::string id() const override { return profile_.id; }

  private:
    [[nodiscard]] std::unique_ptr<HIDMonitor> makeMonitor(HIDMonitor::Changed changed) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> open(const HidNode& node,
                                                              const DeviceCandidate& candidate,
                                                              HIDMonitor& monitor) override;

    const std::shared_ptr<HidBackend> backend_;
    const UsageProfile profile_;
    const Claims claims_;
};

}  // namespace cobaltine
