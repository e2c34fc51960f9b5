#pragma once
// FeatureProfile: how a driver catalogue claims a HID interface driven by feature reports.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/EventFormat.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/FeatureFormat.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/HIDUsage.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class Peripheral;

class FeatureProfile {
public:
    using Make = std::function<std::shared_ptr<Peripheral>(
        std::shared_ptr<FeatureExchange>, DeviceCandidate, HIDInterface,
        std::shared_ptr<OriginalStore>)>;

    // Stops the program when the channel is not on a vendor-defined page, or a low-energy
    // profile has an event channel.
    FeatureProfile(std::string id, int vendorID, std::optional<std::set<int>> productIDs,
                   HIDUsage channel, FeatureFormat format, std::optional<EventFormat> events,
                   bool isLowEnergy, Make make);

    std::string id;
    int vendorID;
    std::optional<std::set<int>> productIDs;  // none: every product of the vendor
    HIDUsage channel;                         // the vendor usage of the feature interface
    FeatureFormat format;
    std::optional<EventFormat> events;  // the event channel, when the device announces changes
    bool isLowEnergy;                   // reached over Bluetooth LE
    Make make;
};

}  // namespace cobaltine
