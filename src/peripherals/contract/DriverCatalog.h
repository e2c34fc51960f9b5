#pragma once
// DriverCatalog: what one driver publishes: its brand, the interfaces it claims (one profile list
// per kind of interface) and the configuration protocols it implements. The device sources match
// interfaces against every catalogue and build device objects through the profiles' factories.
#include <optional>
#include <string>
#include <vector>

#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/ClassicProfile.h"
#include "peripherals/contract/ControlProfile.h"
#include "peripherals/contract/FeatureProfile.h"
#include "peripherals/contract/HIDProfile.h"
#include "peripherals/contract/ProtocolEntry.h"
#include "peripherals/contract/SystemProfile.h"
#include "peripherals/contract/UsageProfile.h"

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
