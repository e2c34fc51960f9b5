#pragma once
// FeatureMonitor: the device source of one feature profile: a vendor's devices driven through
// feature reports of a vendor collection. Each interface the claim rules give the profile opens
// as a FeatureExchange handed to the profile's `make`. Over USB the reports travel as USB
// requests, and a sibling interface that carries the profile's event reports becomes the
// exchange's event source; over Bluetooth LE they go through the node's own HID calls
// (HIDFeatureTransport), which may need the input-monitoring permission. Opening fails with
// HIDError::notFound for a candidate no longer selected or a profile without reports, or with the
// USB transport's HIDError.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_hid/Claims.h"
#include "device_hid/HIDMonitor.h"
#include "device_hid/HIDSource.h"
#include "device_hid/HidBackend.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/EventSource.h"
#include "peripherals/contract/FeatureProfile.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class FeatureMonitor final : public HIDSource {
  public:
    // `isGranted` answers whether the system grants a permission (input monitoring).
    FeatureMonitor(std::shared_ptr<HidBackend> backend, FeatureProfile profile,
                   std::shared_ptr<OriginalStore> originals, Claims claims,
                   Claims::IsGranted isGranted);

    [[nodiscard]] std::string id() const override { return profile_.id; }

  private:
    [[nodiscard]] std::unique_ptr<HIDMonitor> makeMonitor(HIDMonitor::Changed changed) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> open(const HidNode& node,
                                                              const DeviceCandidate& candidate,
                                                              HIDMonitor& monitor) override;
    // The event source of the first sibling the profile hears; none without an event format.
    // Runs on the monitor's queue.
    [[nodiscard]] std::optional<EventSource> events(const HidNode& node, HIDMonitor& monitor) const;

    const std::shared_ptr<HidBackend> backend_;
    const FeatureProfile profile_;
    const std::shared_ptr<OriginalStore> originals_;
    const Claims claims_;
    const Claims::IsGranted isGranted_;
};

}  // namespace cobaltine
