/*
 * Makes the watch and the open devices of one control profile. The watch built by makeMonitor
 * filters a vendor's nodes through the claims and reports the candidates. When a candidate is
 * opened, open gets its node, puts a USB transport over it and hands that transport to one of the
 * profile's two factories.
 */
#include "device_hid/ControlMonitor.h"

#include "device_hid/HIDProperties.h"
#include "device_hid/ProfileSelection.h"
#include "device_hid/USBTransport.h"
#include "peripherals/device/Peripheral.h"

namespace cobaltine {

ControlMonitor::ControlMonitor(std::shared_ptr<HidBackend> backend, ControlProfile profile,
                               std::shared_ptr<OriginalStore> originals, Claims claims)
    : backend_(std::move(backend)),
      profile_(std::move(profile)),
      originals_(std::move(originals)),
      claims_(std::move(claims)) {}

// The vendor match only narrows what is watched. The selection function then reduces those nodes
// to the owned ones and turns them into candidates under the profile's id and fallback name.
std::unique_ptr<HIDMonitor> ControlMonitor::makeMonitor(HIDMonitor::Changed changed) {
    // The selection holds copies, not the source: the source owns the monitor.
    return std::make_unique<HIDMonitor>(
        backend_, queueSuffix, std::vector{HIDMatching::vendor(profile_.vendorID)},
        [profile = profile_, claims = claims_](const std::vector<HidNode>& nodes,
                                               const IsComplete& isComplete) {
            // Every owned node, control or lighting, is a candidate of its own.
            return candidates(
                HIDMonitor::owned(profile.id, nodes, profile.vendorID, isComplete, claims),
                profile.id, profile.vendorID, profile.fallbackName);
        },
        std::move(changed));
}

AnyResult<std::shared_ptr<Peripheral>> ControlMonitor::open(const HidNode& node,
                                                            const DeviceCandidate& candidate,
                                                            HIDMonitor&) {
    // The transport comes first, so a node that cannot be opened returns its error before either
    // factory of the profile runs. Only `make` is given the original store.
    auto transport = USBTransport::make(*backend_, node, profile_.reportLength);
    if (!transport) return std::unexpected(transport.error());
    const HIDInterface interface = HIDProperties::interface(node, true);
    if (isLamps(profile_, interface))
        return profile_.lamps(std::shared_ptr<FeatureTransport>(std::move(*transport)), candidate,
                              interface);
    // The device object owns the transport from now on.
    return profile_.make(std::shared_ptr<ControlTransport>(std::move(*transport)), candidate,
                         originals_);
}

}  // namespace cobaltine
