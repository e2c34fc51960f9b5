#pragma once
// EventNodes: one HID device of a product with the evdev nodes the kernel made for it. The
// kernel may make several input devices (one evdev node each) for one HID device, and each node
// announces only its own keys, though they share one keymap. The nodes of one unit are found by
// its location as well as its vendor and product: two units of one model differ only there. Each
// node is known by its input device too: one made again at the same node name is another node.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "device_hid/HidNode.h"
#include "device_hid/linux/SysfsTree.h"

namespace cobaltine {

struct EventNodes {
    HidNode hid;
    std::vector<std::string> events;  // "event3", ...: the node names below the input folder
    std::map<std::string, std::string> inputs;  // node name -> its input device's ("input7")

    // The paths of the nodes below `inputFolder` (/dev/input).
    [[nodiscard]] std::vector<std::string> paths(const std::filesystem::path& inputFolder) const;

    // Every HID device of the unit at `location` (its USB port path or Bluetooth address) with
    // the vendor and product present now, in hidraw node order; none when the unit is not there,
    // whatever other units of the model are.
    [[nodiscard]] static std::vector<EventNodes> of(const SysfsTree& tree, int vendorID,
                                                    int productID, std::int64_t location);
};

}  // namespace cobaltine
