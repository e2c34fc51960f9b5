/*
 * Lists one vendor's devices and opens them as read-only objects. select works on the nodes the
 * HID monitor hands it: it filters and groups them, picks one representative node per device and
 * refills the shared groups map. open and batteryPercent look a candidate up in that map, so they
 * know only the devices of the latest selection. The map belongs to the monitor's queue. A battery
 * function may outlive the source, so it reaches back through link_, whose pointer the destructor
 * clears under the lock.
 */
#include "device_hid/SystemMonitor.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "device_hid/HIDError.h"
#include "device_hid/HIDProperties.h"
#include "peripherals/contract/DeclaredKind.h"
#include "peripherals/contract/SystemDevice.h"

namespace cobaltine {

namespace {

// One physical device: its nodes share the transport, the location and the serial number.
using GroupKey = std::tuple<std::string, std::int64_t, std::string>;

std::vector<HIDInterface> interfacesOf(const std::vector<HidNode>& nodes) {
    std::vector<HIDInterface> interfaces;
    interfaces.reserve(nodes.size());
    for (const HidNode& node : nodes)
        interfaces.push_back(HIDProperties::interface(node, false));
    return interfaces;
}

// The kind is judged from the whole group at once, because the usages that declare it may be
// spread over several nodes. No kind means the device is neither listed nor opened.
std::optional<PeripheralKind> kindOf(const std::vector<HidNode>& nodes) {
    return declared(interfacesOf(nodes));
}

// The vendor's devices to list, each represented by the node with the lowest candidate id; fills
// `groups` afresh. `claims` is present in the unclaimed variant.
HIDMonitor::Selection select(const std::vector<HidNode>& nodes, const IsComplete& isComplete,
                             const std::string& id, int vendorID,
                             const std::optional<Claims>& claims, SystemMonitor::Groups& groups) {
    const auto& transports = SystemMonitor::transports();
    std::map<GroupKey, std::vector<HidNode>> byDevice;
    for (const HidNode& node : nodes) {
        const std::string transport = HIDProperties::printable(node.properties.transport);
        if (!transports.contains(transport) || node.properties.isBuiltIn) continue;
        if (claims && transport == HIDInterface::lowEnergy) continue;
        // Nodes with equal transport, location and serial number land in one group; a like device
        // at another location gets its own. The key order also fixes the order in which the groups
        // are visited below.
        byDevice[{transport, node.properties.location,
                  HIDProperties::printable(node.properties.serialNumber)}]
            .push_back(node);
    }
    // Of all the vendor's nodes, not only those kept: a device the system serves beside an
    // interface a driver owns is that driver's device.
    std::set<std::int64_t> claimed;
    if (claims)
        for (const auto& [node, owner] : HIDMonitor::owners(nodes, vendorID, isComplete, *claims))
            claimed.insert(node.properties.location);

    groups.clear();
    HIDMonitor::Selection selection;
    for (auto& [key, members] : byDevice) {
        if (!kindOf(members)) continue;
        const std::int64_t location = std::get<1>(key);
        // Claims are compared by location alone, so one owned interface excludes a group there
        // whatever its serial number. An incomplete location is left out of this selection only; a
        // later one can list it.
        if (claims && (claimed.contains(location) || !isComplete(location))) continue;
        std::vector<std::pair<DeviceCandidate, HidNode>> ordered;
        // std::move is only a cast here: the node is moved from inside emplace_back, after
        // candidate has already read it.
        for (HidNode& node : members)
            ordered.emplace_back(HIDProperties::candidate(node, id, vendorID, "-"),
                                 std::move(node));
        // Equal ids keep the order in which the nodes came, so the front entry, which represents
        // the device, is well defined.
        std::ranges::stable_sort(ordered, {}, [](const auto& entry) { return entry.first.id; });
        std::vector<HidNode> group;
        for (const auto& entry : ordered)
            group.push_back(entry.second);
        // Refers into ordered, which must stay unchanged until the end of this pass.
        const DeviceCandidate& representative = ordered.front().first;
        // Two groups can yield equal candidates. The first in key order wins, and the test comes
        // before the emplace so that groups and the selection keep naming the same devices.
        if (HIDMonitor::find(selection, representative) != nullptr) continue;
        groups.emplace(representative, std::move(group));
        HIDMonitor::add(selection, representative, ordered.front().second);
    }
    return selection;
}

}  // namespace

const std::map<std::string, Connection, std::less<>>& SystemMonitor::transports() {
    static const std::map<std::string, Connection, std::less<>> table{
        {"USB", Connection::wired},
        {"Bluetooth", Connection::bluetooth},
        {std::string(HIDInterface::lowEnergy), Connection::bluetooth},
    };
    return table;
}

// The vendor id is written in hex without padding: vendor 0x00ab under a profile with id p gives
// p-ab.
SystemMonitor::SystemMonitor(std::shared_ptr<HidBackend> backend, const SystemProfile& profile,
                             int vendorID)
    : backend_(std::move(backend)),
      id_(fmt::format("{}-{:x}", profile.id, vendorID)),
      brands_(profile.brands),
      vendorID_(vendorID) {
    link_->monitor = this;
}

// brands_ is declared before claims_, so it is initialised first and still reads claims before the
// last initialiser moves it away. That declaration order must be kept.
SystemMonitor::SystemMonitor(std::shared_ptr<HidBackend> backend, int vendorID, Claims claims)
    : backend_(std::move(backend)),
      id_(fmt::format("unclaimed-{:x}", vendorID)),
      brands_(claims.brand(vendorID) ? std::vector{*claims.brand(vendorID)}
                                     : std::vector<std::string>{}),
      vendorID_(vendorID),
      claims_(std::move(claims)) {
    link_->monitor = this;
}

SystemMonitor::~SystemMonitor() {
    // Waits for a battery reading in progress; later ones find no monitor.
    std::lock_guard guard(link_->lock);
    link_->monitor = nullptr;
}

std::unique_ptr<HIDMonitor> SystemMonitor::makeMonitor(HIDMonitor::Changed changed) {
    // The closures hold copies and the shared groups, not the source: the source owns the
    // monitor.
    return std::make_unique<HIDMonitor>(
        backend_, "." + id_, std::vector{HIDMatching::vendor(vendorID_)},
        [id = id_, vendorID = vendorID_, claims = claims_, groups = groups_](
            const std::vector<HidNode>& nodes, const IsComplete& isComplete) {
            // Fills the same map that open and batteryPercent read, since the closure copies the
            // shared pointer and not the map.
            return select(nodes, isComplete, id, vendorID, claims, *groups);
        },
        std::move(changed));
}

std::optional<int> SystemMonitor::batteryPercent(const DeviceCandidate& candidate) const {
    const auto group = groups_->find(candidate);
    if (group == groups_->end()) return std::nullopt;
    return HIDProperties::batteryPercent(*backend_, group->second);
}

AnyResult<std::shared_ptr<Peripheral>> SystemMonitor::open(const HidNode& node,
                                                           const DeviceCandidate& candidate,
                                                           HIDMonitor&) {
    const auto group = groups_->find(candidate);
    if (group == groups_->end()) return HIDError::notFound().unexpected();
    const auto kind = kindOf(group->second);
    if (!kind) return HIDError::notFound().unexpected();

    const std::string transport = HIDProperties::printable(node.properties.transport);
    const auto connection = transports().find(transport);
    std::optional<std::string> serial;
    // An empty serial number becomes none, for the identity and the unit key alike.
    if (!candidate.serialNumber.empty()) serial = candidate.serialNumber;
    PeripheralIdentity identity{
        .name = PeripheralIdentity::modelName(candidate.name, brands_),
        .connection =
            connection == transports().end() ? std::nullopt : std::optional(connection->second),
        .firmware = std::nullopt,
        .serialNumber = serial,
        .kind = *kind,
        .isRecognized = !isUnclaimed(),
        .product = ProductID{.vendor = vendorID_, .product = candidate.productID},
        .unit = UnitKey(vendorID_, candidate.productID, serial),
    };

    // Captures only the link and a copy of the candidate, so it can outlive the source. The lock
    // is held until the reading ends, which makes a concurrent destructor wait, and sync takes the
    // group lookup to the monitor's queue.
    SystemDevice::Level battery = [link = link_, candidate]() -> std::optional<BatteryStatus> {
        std::lock_guard guard(link->lock);
        if (link->monitor == nullptr) return std::nullopt;
        SystemMonitor& self = *link->monitor;
        const auto percent = self.monitor().sync(
            [&](const HIDMonitor::Selection&) { return self.batteryPercent(candidate); });
        if (!percent) return std::nullopt;
        return BatteryStatus{.percent = *percent, .isCharging = std::nullopt};
    };

    // Called without sync: open already reads groups_ directly and so has to run on the monitor's
    // queue itself.
    const auto percent = batteryPercent(candidate);
    std::vector<std::string> lines{
        fmt::format("system {} {:x}:{:x} interfaces {}", transport, vendorID_, candidate.productID,
                    group->second.size()),
        percent ? fmt::format("system battery {}", *percent) : std::string("system battery -"),
    };
    return std::make_shared<SystemDevice>(std::move(identity), std::move(battery),
                                          std::move(lines));
}

}  // namespace cobaltine
