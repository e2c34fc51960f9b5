#include "device_hid/linux/HidrawLedger.h"

#include "device_hid/linux/SysfsParsing.h"

namespace cobaltine {

std::vector<HidNodeEvent> HidrawLedger::listed(HidNode node) {
    const auto known = nodes_.find(node.name);
    if (known != nodes_.end() && known->second.properties.registryID == node.properties.registryID)
        return {};
    std::vector<HidNodeEvent> events;
    if (known != nodes_.end()) events = removed(node.name, std::nullopt);
    nodes_[node.name] = node;
    events.push_back({HidNodeEvent::Kind::arrived, std::move(node)});
    return events;
}

std::vector<HidNodeEvent> HidrawLedger::added(const std::string& name,
                                              std::optional<std::uint64_t> registryID,
                                              const Reader& read) {
    const auto known = nodes_.find(name);
    // Listed already (the event came while listing): seen once is enough.
    if (known != nodes_.end() && registryID == known->second.properties.registryID) return {};
    auto node = read(name);
    // Gone again before it could be read (its removal follows and is ignored too), or the node
    // already belongs to a later device whose own add event is still to come.
    if (!node || (registryID && *registryID != node->properties.registryID)) return {};
    return listed(std::move(*node));
}

std::vector<HidNodeEvent> HidrawLedger::removed(const std::string& name,
                                                std::optional<std::uint64_t> registryID) {
    const auto known = nodes_.find(name);
    // A removal of an earlier device of that name, which the listing never saw.
    if (known == nodes_.end() || (registryID && *registryID != known->second.properties.registryID))
        return {};
    HidNode node = std::move(known->second);
    nodes_.erase(known);
    return {{HidNodeEvent::Kind::removed, std::move(node)}};
}

std::optional<std::uint64_t> HidrawLedger::registryIDOfPath(std::string_view devpath) {
    const std::size_t hidraw = devpath.rfind("/hidraw/");
    if (hidraw == std::string_view::npos) return std::nullopt;
    const std::string_view above = devpath.substr(0, hidraw);
    return sysfs::hidSequence(above.substr(above.rfind('/') + 1));
}

}  // namespace cobaltine
