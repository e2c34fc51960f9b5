#pragma once
// UsageProfile: claims any device, of any vendor, that exposes a standard HID usage (the
// LampArray usage). Its factory may fail, and the interface then stays unclaimed.
#include <functional>
#include <memory>
#include <string>

#include "peripherals/contract/AnyError.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/HIDUsage.h"

namespace cobaltine {

class Peripheral;

class UsageProfile {
  public:
    using Make = std::function<AnyResult<std::shared_ptr<Peripheral>>(
        std::shared_ptr<FeatureTransport>, DeviceCandidate, HIDInterface)>;

    // Stops the program when the usage is on a vendor-defined page.
    UsageProfile(std::string id, HIDUsage usage, Make make);

    // "lamparray": every interface with the HID LampArray usage (0x59:0x01), of any vendor, as a
    // LampArray device; the interface is left unclaimed when it lacks one of the three reports.
    [[nodiscard]] static const UsageProfile& lampArray();

    std::string id;
    HIDUsage usage;
    Make make;
};

}  // namespace cobaltine
