/*
 * Opens devices that are driven through feature reports, by wrapping a node in a transport and the
 * transport in a feature exchange. The profile decides between two routes: a low-energy device
 * gets a HID feature transport and a permission requirement, any other a USB transport and, if one
 * is found, an event source. Both routes end in the profile's `make`.
 */
#include "device_hid/FeatureMonitor.h"

#include <algorithm>
#include <ranges>

#include "device_hid/EventDoor.h"
#include "device_hid/HIDError.h"
#include "device_hid/HIDFeatureTransport.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/ProfileSelection.h"
#include "device_hid/USBTransport.h"
#include "peripherals/Require.h"
#include "peripherals/device/Peripheral.h"

namespace cobaltine {

FeatureMonitor::FeatureMonitor(std::shared_ptr<HidBackend> backend, FeatureProfile profile,
                               std::shared_ptr<OriginalStore> originals, Claims claims,
                               Claims::IsGranted isGranted)
    : backend_(std::move(backend)),
      profile_(std::move(profile)),
      originals_(std::move(originals)),
      claims_(std::move(claims)),
      isGranted_(std::move(isGranted)) {
    COBALTINE_REQUIRE(isGranted_ != nullptr, "a feature monitor needs a permission check");
}

std::unique_ptr<HIDMonitor> FeatureMonitor::makeMonitor(HIDMonitor::Changed changed) {
    return vendorMonitor(backend_, profile_.id, profile_.vendorID, claims_, std::move(changed));
}

AnyResult<std::shared_ptr<Peripheral>> FeatureMonitor::open(const HidNode& node,
                                                            const DeviceCandidate& candidate,
                                                            HIDMonitor& monitor) {
    const auto& reports = profile_.format.reports();
    // Taking the maximum of an empty range is undefined, so a format without reports has to leave
    // here.
    if (reports.empty()) return HIDError::notFound().unexpected();
    // One transport carries all the format's reports, so it is sized for the largest: lengths of
    // 7, 20 and 64 give 64.
    const int size = std::ranges::max(reports | std::views::values);
    const HIDInterface interface = HIDProperties::interface(node, false);
    std::shared_ptr<FeatureExchange> exchange;
    if (profile_.isLowEnergy) {
        auto transport =
            std::make_shared<HIDFeatureTransport>(backend_, node, size, interface, isGranted_);
        // The permission is copied out now because the transport is moved into the exchange below.
        // The requirement asks the check again at each call, and a transport that needs no
        // permission never reports one.
        FeatureExchange::Requirement requires_ =
            [permission = transport->permission(),
             isGranted = isGranted_]() -> std::optional<SystemPermission> {
            if (permission && !isGranted(*permission)) return permission;
            return std::nullopt;
        };
        exchange = std::make_shared<FeatureExchange>(std::move(transport), profile_.format,
                                                     std::nullopt, std::move(requires_));
    } else {
        // Unlike the low-energy route, this one can fail here, and its error is returned before
        // the siblings are searched for events.
        auto transport = USBTransport::make(*backend_, node, size);
        if (!transport) return std::unexpected(transport.error());
        // The event source is optional: when no sibling carries events the exchange is still made,
        // just without one.
        exchange = std::make_shared<FeatureExchange>(std::move(*transport), profile_.format,
                                                     events(node, monitor));
    }
    return profile_.make(std::move(exchange), candidate, interface, originals_);
}

// Looks for the node that carries the device's events among the siblings of the opened one. The
// first that the profile hears wins, and later matches are not looked at.
std::optional<EventSource> FeatureMonitor::events(const HidNode& node, HIDMonitor& monitor) const {
    if (!profile_.events) return std::nullopt;
    for (HidNode& sibling : monitor.siblings(node)) {
        const HIDInterface interface = HIDProperties::interface(sibling, false);
        if (!hears(profile_, interface)) continue;
        // The door gets the sibling's own listening permission, not that of the node being opened.
        // Nothing is opened yet: the channel is made only when the source's `open` is called.
        return EventDoor::source(
            std::make_shared<const EventDoor>(backend_, std::move(sibling), *profile_.events,
                                              interface.listeningPermission(), isGranted_));
    }
    return std::nullopt;
}

}  // namespace cobaltine
