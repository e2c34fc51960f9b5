/*
 * Keeps the list of matching HID nodes and the selection made from it. Backend events are posted
 * to the worker's queue, where an arrival or removal updates the node list and reselect() runs the
 * source's `select` over it, passes the result to `changed` and, if the candidates differ, calls
 * the listener. The queries read the same state and therefore insist on running on that queue. The
 * static functions at the end work only on their arguments: they put nodes into the form the
 * claims judge and map the answer back to nodes.
 */
#include "device_hid/HIDMonitor.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "device_hid/HIDProperties.h"
#include "device_hid/USBTransport.h"
#include "peripherals/Require.h"

namespace cobaltine {

namespace {

// How long the monitor's end waits for the work still queued: the quit path's bound.
constexpr Seconds endingWait{2.0};

// Nodes are told apart as the system tells them apart: a name may pass to another device, the
// registry id does not.
bool isSameNode(const HidNode& a, const HidNode& b) {
    return a.name == b.name && a.properties.registryID == b.properties.registryID;
}

bool hasSameCandidates(const HIDMonitor::Selection& a, const HIDMonitor::Selection& b) {
    // Equal sizes plus a one-way lookup prove equal sets only because candidates within a
    // selection are distinct. Order is ignored: {A, B} and {B, A} count as the same.
    if (a.size() != b.size()) return false;
    std::unordered_set<DeviceCandidate> keys;
    for (const auto& selected : a)
        keys.insert(selected.candidate);
    return std::ranges::all_of(b, [&](const auto& s) { return keys.contains(s.candidate); });
}

// The HID interface numbers the USB device at a location declares, read from the first node that
// knows them (all nodes at one location belong to one USB device); none off USB.
std::optional<std::set<int>> expectedAt(const std::vector<const HidNode*>& here) {
    for (const HidNode* node : here)
        if (auto expected = USBTransport::hidInterfaces(*node)) return expected;
    return std::nullopt;
}

// The USB interface numbers of the nodes at a location; a node off USB adds none.
std::set<int> presentAt(const std::vector<const HidNode*>& here) {
    std::set<int> present;
    for (const HidNode* node : here)
        if (const auto number = USBTransport::usbPath(*node)) present.insert(*number);
    return present;
}

std::string joined(const std::set<int>& numbers) {
    std::string text;
    for (const int number : numbers) {
        if (!text.empty()) text += ' ';
        text += std::to_string(number);
    }
    return text;
}

}  // namespace

HIDMonitor::HIDMonitor(std::shared_ptr<HidBackend> backend, std::string_view suffix,
                       const Claims& claims, Select select, Changed changed)
    : HIDMonitor(std::move(backend), suffix, HIDMatching::from(claims), std::move(select),
                 std::move(changed)) {}

HIDMonitor::HIDMonitor(std::shared_ptr<HidBackend> backend, std::string_view suffix,
                       std::vector<HIDMatching> matching, Select select, Changed changed)
    : backend_(std::move(backend)),
      core_(std::make_shared<Core>(Core{.matching = std::move(matching),
                                        .select = std::move(select),
                                        .changed = std::move(changed)})),
      worker_(suffix) {
    COBALTINE_REQUIRE(backend_ != nullptr, "a HID monitor needs a backend");
    COBALTINE_REQUIRE(core_->select && core_->changed, "a HID monitor needs its closures");
}

HIDMonitor::~HIDMonitor() {
    // No event is posted once the watch has ended; what is queued still runs.
    subscription_.reset();
    worker_.stop(endingWait);
}

void HIDMonitor::start(DeviceSource::OnChange onChange) {
    // The listener is installed and waited for before the watch begins, so the first arrival
    // already finds it. Because sync() waits for the queue, start() must not be called from the
    // queue itself.
    worker_.sync([&] { core_->onChange = std::move(onChange); });
    std::call_once(started_, [this] {
        subscription_ = backend_->watch([this](const HidNodeEvent& event) {
            // The job runs after this callback may have returned, so it takes its own copy of the
            // event and a share of the core, not references.
            worker_.post([core = core_, event] {
                if (event.kind == HidNodeEvent::Kind::arrived)
                    core->arrived(event.node);
                else
                    core->removed(event.node);
            });
        });
    });
}

void HIDMonitor::Core::arrived(const HidNode& node) {
    if (!HIDMatching::anyMatches(matching, node)) return;
    const bool known =
        std::ranges::any_of(nodes, [&](const HidNode& n) { return isSameNode(n, node); });
    // A node reported twice keeps its first entry, yet the selection is still made again.
    if (!known) nodes.push_back(node);
    reselect();
}

void HIDMonitor::Core::removed(const HidNode& node) {
    // The backend reports every node that leaves; those the rules never matched are no news.
    if (std::erase_if(nodes, [&](const HidNode& n) { return isSameNode(n, node); }) == 0) return;
    reselect();
}

void HIDMonitor::Core::reselect() {
    Selection fresh = select(nodes, [this](std::int64_t location) { return isComplete(location); });
    // This comparison needs the old selection, so it has to come before controls is overwritten.
    const bool same = hasSameCandidates(fresh, controls);
    controls = std::move(fresh);
    // The source hears of every reselection, even with unchanged candidates, since the node behind
    // a candidate may be a different one. The listener is called only when the set of candidates
    // changes.
    changed(controls);
    if (same) return;
    std::vector<DeviceCandidate> candidates;
    candidates.reserve(controls.size());
    for (const Selected& selected : controls)
        candidates.push_back(selected.candidate);
    // Only the list for the listener is sorted by id; controls keeps the order in which the source
    // selected.
    std::ranges::stable_sort(candidates, {}, &DeviceCandidate::id);
    onChange(std::move(candidates));
}

std::vector<const HidNode*> HIDMonitor::Core::at(std::int64_t location) const {
    // The pointers lead into `nodes` and hold only until that vector changes, so they must not
    // outlive the current job on the queue.
    std::vector<const HidNode*> found;
    for (const HidNode& node : nodes)
        if (node.properties.location == location) found.push_back(&node);
    return found;
}

bool HIDMonitor::Core::isComplete(std::int64_t location) const {
    const std::vector<const HidNode*> here = at(location);
    const std::optional<std::set<int>> expected = expectedAt(here);
    // Expected {0, 1, 2} with present {0, 1} is incomplete until interface 2 arrives; extra
    // interfaces do no harm, and an unknown expectation counts as complete. std::ranges::includes
    // needs sorted input, which std::set provides.
    return !expected || std::ranges::includes(presentAt(here), *expected);
}

void HIDMonitor::requireQueue() const {
    COBALTINE_REQUIRE(worker_.isCurrent(), "a HID monitor's state is read on its queue only");
}

std::vector<HIDInterface> HIDMonitor::interfaces(std::int64_t location) const {
    requireQueue();
    std::vector<HIDInterface> found;
    for (const HidNode* node : core_->at(location)) {
        const bool isControl = std::ranges::any_of(
            core_->controls, [&](const Selected& s) { return isSameNode(s.node, *node); });
        found.push_back(HIDProperties::interface(*node, isControl));
    }
    return found;
}

std::vector<std::string> HIDMonitor::detection(std::int64_t location) const {
    requireQueue();
    const std::vector<const HidNode*> here = core_->at(location);
    const std::optional<std::set<int>> expected = expectedAt(here);
    // A dash means no node knew the expected interfaces, while empty brackets mean the set was
    // known and empty.
    std::vector<std::string> lines{"interfaces expected [" + (expected ? joined(*expected) : "-") +
                                   "] present [" + joined(presentAt(here)) + "]"};
    for (const HidNode* node : here) {
        // One descriptor line is enough, as the nodes at a location share a USB device; the first
        // node that yields one ends the search.
        if (auto line = USBTransport::descriptor(*node)) {
            lines.push_back(std::move(*line));
            break;
        }
    }
    return lines;
}

std::vector<HidNode> HIDMonitor::siblings(const HidNode& node) const {
    requireQueue();
    std::vector<HidNode> found;
    for (const HidNode* other : core_->at(node.properties.location))
        if (!isSameNode(*other, node)) found.push_back(*other);
    return found;
}

bool HIDMonitor::isComplete(std::int64_t location) const {
    requireQueue();
    return core_->isComplete(location);
}

const HidNode* HIDMonitor::find(const Selection& selection, const DeviceCandidate& candidate) {
    const auto found = std::ranges::find(selection, candidate, &Selected::candidate);
    // The result points into the selection passed in and is valid only as long as that selection
    // is unchanged.
    return found == selection.end() ? nullptr : &found->node;
}

void HIDMonitor::add(Selection& selection, DeviceCandidate candidate, HidNode node) {
    // Skipping duplicates keeps candidates distinct, which the comparison in hasSameCandidates()
    // depends on.
    if (find(selection, candidate) != nullptr) return;
    selection.push_back({std::move(candidate), std::move(node)});
}

HIDMonitor::Owners HIDMonitor::owners(const std::vector<HidNode>& nodes, int vendorID,
                                      const IsComplete& isComplete, const Claims& claims) {
    std::vector<HidNode> sorted = nodes;
    // Sorting comes before the keys are given out, because a key is a position in this sorted
    // copy. Registry ids 30, 10, 20 become keys 2, 0, 1, so the outcome does not depend on arrival
    // order unless ids are equal.
    std::ranges::stable_sort(sorted, {}, [](const HidNode& n) { return n.properties.registryID; });
    std::vector<SeenInterface> seen;
    seen.reserve(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        seen.push_back(SeenInterface{.key = static_cast<int>(i),
                                     .location = sorted[i].properties.location,
                                     .productID = sorted[i].properties.productID,
                                     .interface = HIDProperties::interface(sorted[i], false)});
    const Claims::Owners byKey = claims.owners(seen, vendorID, isComplete);
    Owners result;
    // Walking the keys upwards keeps the result in registry order. If the claims name an owner for
    // key 1 only, the node with id 20 from the example is the single entry.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (const auto owner = byKey.find(static_cast<int>(i)); owner != byKey.end())
            result.emplace_back(std::move(sorted[i]), owner->second);
    return result;
}

std::vector<HidNode> HIDMonitor::owned(const std::string& id, const std::vector<HidNode>& nodes,
                                       int vendorID, const IsComplete& isComplete,
                                       const Claims& claims) {
    std::vector<HidNode> result;
    for (auto& [node, owner] : owners(nodes, vendorID, isComplete, claims))
        if (owner == id) result.push_back(std::move(node));
    return result;
}

std::vector<HidNode> HIDMonitor::owned(const std::string& id, const std::vector<HidNode>& nodes,
                                       const IsComplete& isComplete, const Claims& claims) {
    // The claims judge one vendor at a time, so mixed nodes are grouped first and each group is
    // decided separately.
    std::map<int, std::vector<HidNode>> byVendor;
    for (const HidNode& node : nodes)
        byVendor[node.properties.vendorID].push_back(node);
    std::vector<HidNode> result;
    for (const auto& [vendorID, group] : byVendor)
        for (HidNode& node : owned(id, group, vendorID, isComplete, claims))
            result.push_back(std::move(node));
    // The groups were appended vendor by vendor, so the order across them is lost: ids 5 and 9 of
    // one vendor followed by 7 of the next give 5, 9, 7, which this restores to 5, 7, 9.
    std::ranges::stable_sort(result, {}, [](const HidNode& n) { return n.properties.registryID; });
    return result;
}

}  // namespace cobaltine
