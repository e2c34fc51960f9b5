#pragma once
// DriverCatalog: what one driver publishes: its brand, the interfaces it claims (one profile list
// per kind of interface) and the configuration protocols it implements. The device sources match
// interfaces against every catalogue and build device objects through the profiles' factories.
#include <optional>
#include <string>
#include <vector>

#include "peripherals/BluetoothProfile.h"
#include "peripherals/ClassicProfile.h"
#include "peripherals/ControlProfile.h"
#include "peripherals/FeatureProfile.h"
#include "peripherals/HIDProfile.h"
#include "peripherals/ProtocolEntry.h"
#include "peripherals/SystemProfile.h"
#include "peripherals/UsageProfile.h"

namespace cobaltine {

struct DriverCatalog {
    std::string brand;  // empty for the standard catalogue
    std::vector<HIDProfile> profiles;
    std::vector<ControlProfile> controls;
    std::vector<FeatureProfile> features;
    std::vector<UsageProfile> usages;
    std::vector<ClassicProfile> classic;
    std::optional<BluetoothProfile> bluetooth;
    std::optional<SystemProfile> system;
    std::vector<ProtocolEntry> protocols;

    // The standard catalogue: every HID LampArray interface of any vendor, and the entries of the
    // standard protocols on the protocols page.
    [[nodiscard]] static const DriverCatalog& standard();

    // The protocol entries of all catalogues, merged by name and company.
    [[nodiscard]] static std::vector<ProtocolEntry> protocolsOf(
        const std::vector<DriverCatalog>& catalogs);
};

}  // namespace cobaltine
