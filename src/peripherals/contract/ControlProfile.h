#pragma once
// ControlProfile: claims a USB device of one vendor driven by control transfers of a fixed
// length; an interface with `lampUsage` gets its lighting device from `lamps`.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "peripherals/contract/AnyError.h"
#include "peripherals/contract/ControlTransport.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/HIDUsage.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class Peripheral;

struct ControlProfile {
    // The role in which the profile takes an interface: the interface carrying the control
    // reports, the one standing for a device without a control interface, or one carrying the
    // lamp usage in such a device.
    enum class Role { control, anchor, lamps };

    // The transport's ownership passes to the device object.
    using Make = std::function<std::shared_ptr<Peripheral>(
        std::shared_ptr<ControlTransport>, DeviceCandidate, std::shared_ptr<OriginalStore>)>;
    using Lamps = std::function<AnyResult<std::shared_ptr<Peripheral>>(
        std::shared_ptr<FeatureTransport>, DeviceCandidate, HIDInterface)>;

    std::string id;
    int vendorID = 0;
    int reportLength = 0;  // of every control request and reply
    HIDUsage anchor;       // a usage by which the claimer finds the device's HID interface
    std::optional<HIDUsage> lampUsage;
    std::string fallbackName;  // shown when the device reports no name
    Make make;
    Lamps lamps;
};

}  // namespace cobaltine
