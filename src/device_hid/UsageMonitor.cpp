/*
 * Opens devices chosen by a HID usage rather than by vendor. anyVendorMonitor selects the nodes
 * using the profile id and the claims; open then works out the usage's feature reports, opens a
 * transport and hands it to the profile's make inside a bound on those reports.
 */
#include "device_hid/UsageMonitor.h"

#include <algorithm>
#include <ranges>

#include "device_hid/HIDError.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/ProfileSelection.h"
#include "device_hid/USBTransport.h"
#include "peripherals/contract/BoundedFeatures.h"
#include "peripherals/device/Peripheral.h"

namespace cobaltine {

UsageMonitor::UsageMonitor(std::shared_ptr<HidBackend> backend, UsageProfile profile, Claims claims)
    : backend_(std::move(backend)), profile_(std::move(profile)), claims_(std::move(claims)) {}

std::unique_ptr<HIDMonitor> UsageMonitor::makeMonitor(HIDMonitor::Changed changed) {
    return anyVendorMonitor(backend_, profile_.id, claims_, std::move(changed));
}

AnyResult<std::shared_ptr<Peripheral>> UsageMonitor::open(const HidNode& node,
                                                          const DeviceCandidate& candidate,
                                                          HIDMonitor&) {
    const HIDInterface interface = HIDProperties::interface(node, false);
    const ReportLengths features = reports(profile_, interface);
    if (features.empty()) return HIDError::notFound().unexpected();
    // One transport serves all the reports, so it takes the longest length. The empty case has
    // returned above, as std::ranges::max needs at least one element.
    auto transport =
        USBTransport::make(*backend_, node, std::ranges::max(features | std::views::values));
    if (!transport) return std::unexpected(transport.error());
    auto bounded = std::make_shared<BoundedFeatures>(std::move(*transport), features);
    return profile_.make(std::move(bounded), candidate, interface);
}

}  // namespace cobaltine
