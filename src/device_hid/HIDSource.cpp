/*
 * Makes the monitor on first use and answers requests for devices, interfaces and detection lines
 * inside its sync(). A device request looks among the kept objects first, then finds the
 * candidate's node in the selection and opens it. When the selection changes, the monitor's
 * closure erases the objects whose candidates are gone. The static helpers build monitors whose
 * selection comes from the claims, for one vendor or for several.
 */
#include "device_hid/HIDSource.h"

#include "device_hid/HIDError.h"
#include "device_hid/HIDProperties.h"
#include "peripherals/Require.h"
#include "peripherals/device/Peripheral.h"

namespace cobaltine {

HIDMonitor& HIDSource::monitor() {
    // Threads that arrive together wait here until one of them has made the monitor, so all get
    // the same one. If making it throws, the next call tries again.
    std::call_once(made_, [this] {
        monitor_ = makeMonitor(
            [weak = std::weak_ptr<Devices>(devices_)](const HIDMonitor::Selection& selection) {
                // The closure captures the map and not the source; locking keeps the map alive for
                // this call, and once the map is gone there is nothing to drop.
                const auto devices = weak.lock();
                if (!devices) return;
                // Erasing releases only the map's share: a caller that still holds the object
                // keeps it alive, but later requests no longer find it here.
                std::erase_if(*devices, [&](const auto& entry) {
                    return HIDMonitor::find(selection, entry.first) == nullptr;
                });
            });
        COBALTINE_REQUIRE(monitor_ != nullptr, "a HID source's monitor was not made");
    });
    return *monitor_;
}

AnyResult<std::shared_ptr<Peripheral>> HIDSource::peripheral(const DeviceCandidate& candidate) {
    HIDMonitor& watch = monitor();
    return watch.sync(
        [&](const HIDMonitor::Selection& selection) -> AnyResult<std::shared_ptr<Peripheral>> {
            // For a source that keeps no devices nothing is ever added to the map, so this lookup
            // misses and every request goes on to open.
            if (const auto kept = devices_->find(candidate); kept != devices_->end())
                return kept->second;
            const HidNode* node = HIDMonitor::find(selection, candidate);
            if (node == nullptr) return HIDError::notFound().unexpected();
            auto device = open(*node, candidate, watch);
            // The object is stored in the same sync() run that opened it, so a second request for
            // the same candidate finds it instead of opening the node twice. An error is returned
            // without being stored.
            if (device && keepsDevices()) devices_->emplace(candidate, *device);
            return device;
        });
}

std::vector<HIDInterface> HIDSource::interfaces(const DeviceCandidate& candidate) {
    HIDMonitor& watch = monitor();
    // Only the location is passed on, so the selection is not consulted and nothing here checks
    // that the candidate is still in it.
    return watch.sync(
        [&](const HIDMonitor::Selection&) { return watch.interfaces(candidate.location); });
}

std::vector<std::string> HIDSource::detection(const DeviceCandidate& candidate) {
    HIDMonitor& watch = monitor();
    return watch.sync(
        [&](const HIDMonitor::Selection&) { return watch.detection(candidate.location); });
}

HIDMonitor::Selection HIDSource::candidates(std::vector<HidNode> owned, const std::string& source,
                                            std::optional<int> vendorID,
                                            const std::string& fallback) {
    HIDMonitor::Selection selection;
    for (HidNode& node : owned) {
        // The candidate must be built before the node is moved into the selection below, since it
        // reads the node's properties. A given vendor id replaces the node's own for every
        // candidate.
        DeviceCandidate candidate = HIDProperties::candidate(
            node, source, vendorID.value_or(node.properties.vendorID), fallback);
        HIDMonitor::add(selection, std::move(candidate), std::move(node));
    }
    return selection;
}

std::unique_ptr<HIDMonitor> HIDSource::vendorMonitor(std::shared_ptr<HidBackend> backend,
                                                     const std::string& id, int vendorID,
                                                     const Claims& claims,
                                                     HIDMonitor::Changed changed) {
    // The selection holds copies, not the source: the source owns the monitor.
    return std::make_unique<HIDMonitor>(
        std::move(backend), "." + id, std::vector{HIDMatching::vendor(vendorID)},
        [id, vendorID, claims](const std::vector<HidNode>& nodes, const IsComplete& isComplete) {
            return candidates(HIDMonitor::owned(id, nodes, vendorID, isComplete, claims), id,
                              vendorID, "-");
        },
        std::move(changed));
}

// Unlike the monitor for one vendor, this one passes the claims themselves as what to watch, and
// gives no vendor id, so each candidate carries the id of its own node.
std::unique_ptr<HIDMonitor> HIDSource::anyVendorMonitor(std::shared_ptr<HidBackend> backend,
                                                        const std::string& id, const Claims& claims,
                                                        HIDMonitor::Changed changed) {
    return std::make_unique<HIDMonitor>(
        std::move(backend), "." + id, claims,
        [id, claims](const std::vector<HidNode>& nodes, const IsComplete& isComplete) {
            // Each vendor's nodes are decided among themselves.
            return candidates(HIDMonitor::owned(id, nodes, isComplete, claims), id, std::nullopt,
                              "-");
        },
        std::move(changed));
}

}  // namespace cobaltine
