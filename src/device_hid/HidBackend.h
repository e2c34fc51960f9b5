#pragma once
// HidBackend: the system's HID nodes (one per HID interface): listed, watched, opened. Linux
// lists hidraw nodes from sysfs and watches them with udev; the simulated backend plugs in
// emulated devices. Everything a HID source knows of the system comes through here.
#include <functional>
#include <memory>
#include <vector>

#include "device_hid/HidConnection.h"
#include "device_hid/HidNode.h"
#include "device_hid/HidNodeEvent.h"
#include "device_hid/HidSubscription.h"
#include "peripherals/contract/AnyError.h"

namespace cobaltine {

class HidBackend {
  public:
    using Listener = std::function<void(const HidNodeEvent&)>;

    virtual ~HidBackend() = default;

    // The nodes present now.
    [[nodiscard]] virtual std::vector<HidNode> nodes() = 0;
    // The nodes present now with their name, registry id, vendor and product id only, the other
    // properties left empty: cheap enough for checks made often, as it reads no descriptor. A
    // backend whose full listing is cheap gives that.
    [[nodiscard]] virtual std::vector<HidNode> briefNodes() { return nodes(); }
    // Reports every node present as an arrival, then every later arrival and removal, each once,
    // one call at a time, on a thread of the backend's choosing.
    [[nodiscard]] virtual std::unique_ptr<HidSubscription> watch(Listener listener) = 0;
    // The battery levels published below the node's HID device, read now, in the system's order
    // (unchecked: HIDProperties picks the first plausible one).
    [[nodiscard]] virtual std::vector<int> batteryLevels(const HidNode& node) = 0;
    // Whether this user may open the node for reading and writing, asked without opening it.
    // A backend that knows no permissions lets every node be opened.
    [[nodiscard]] virtual bool canOpen(const HidNode& node) {
        (void)node;
        return true;
    }
    // Opens the node; fails with HIDError::openFailed.
    [[nodiscard]] virtual AnyResult<std::unique_ptr<HidConnection>> open(const HidNode& node) = 0;
};

}  // namespace cobaltine
