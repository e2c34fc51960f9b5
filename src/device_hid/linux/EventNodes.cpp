/*
 * Walks the hidraw names of a sysfs tree, keeps the nodes whose vendor, product and location all
 * match, and gathers the event nodes of each, whose names can then be turned into paths.
 */
#include "device_hid/linux/EventNodes.h"

namespace cobaltine {

std::vector<std::string> EventNodes::paths(const std::filesystem::path& inputFolder) const {
    std::vector<std::string> all;
    for (const std::string& event : events)
        all.push_back(inputFolder / event);
    return all;
}

std::vector<EventNodes> EventNodes::of(const SysfsTree& tree, int vendorID, int productID,
                                       std::int64_t location) {
    std::vector<EventNodes> found;
    for (const std::string& name : tree.hidrawNames()) {
        auto node = tree.node(name);
        if (!node || node->properties.vendorID != vendorID ||
            node->properties.productID != productID || node->properties.location != location)
            continue;
        EventNodes device{.hid = std::move(*node), .events = {}, .inputs = {}};
        // The registry ID is read from device.hid because *node has been moved from by now.
        for (SysfsTree::EventNode& event :
             tree.eventNodes(name, device.hid.properties.registryID)) {
            // Copied here before the next line moves the name away.
            device.events.push_back(event.name);
            device.inputs.emplace(std::move(event.name), std::move(event.input));
        }
        found.push_back(std::move(device));
    }
    return found;
}

}  // namespace cobaltine
