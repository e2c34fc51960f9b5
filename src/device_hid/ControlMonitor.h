#pragma once
// ControlMonitor: the device source of one control profile: a vendor's USB devices that take the
// vendor's reports as class requests on one HID interface. The claim rules pick, per device, the
// control interfaces and, for a device without one, a lighting interface; each becomes a
// candidate of its own. A control interface opens with the profile's `make`, a lighting
// interface with `lamps`, both over a USBTransport. Opening fails with HIDError::notFound for a
// candidate no longer selected, with the transport's HIDError, or with the error of `lamps`.
#include <memory>
#include <string>
#include <vector>

#include "device_hid/Claims.h"
#include "device_hid/HIDSource.h"
#include "device_hid/HidBackend.h"
#include "peripherals/contract/ControlProfile.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class ControlMonitor final : public HIDSource {
  public:
    // Every control monitor's queue carries this suffix.
    static constexpr std::string_view queueSuffix = ".monitor";

    ControlMonitor(std::shared_ptr<HidBackend> backend, ControlProfile profile,
                   std::shared_ptr<OriginalStore> originals, Claims claims);

    [[nodiscard]] std::string id() const override { return profile_.id; }

  private:
    [[nodiscard]] std::unique_ptr<HIDMonitor> makeMonitor(HIDMonitor::Changed changed) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> open(const HidNode& node,
                                                              const DeviceCandidate& candidate,
                                                              HIDMonitor& monitor) override;

    const std::shared_ptr<HidBackend> backend_;
    const ControlProfile profile_;
    const std::shared_ptr<OriginalStore> originals_;
    const Claims claims_;
};

}  // namespace cobaltine
