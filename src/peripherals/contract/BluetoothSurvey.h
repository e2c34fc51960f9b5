#pragma once
// BluetoothSurvey: the progress of the GATT survey of one Bluetooth LE peripheral (which
// services it offers, its battery level, its PnP ID, whether the driver's vendor service is
// usable), and the standard GATT UUIDs the survey looks at. The source owns one per connection.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/contract/BluetoothProfile.h"

namespace cobaltine {

struct BluetoothSurvey {
    static constexpr std::string_view battery = "180F";         // Battery Service
    static constexpr std::string_view humanInterface = "1812";  // HID service
    static constexpr std::string_view information = "180A";     // Device Information service
    static constexpr std::string_view pnp = "2A50";             // its PnP ID characteristic
    // Failed service discoveries repeated before whatever is listed is taken.
    static constexpr int retries = 2;

    std::optional<std::set<std::string>> services;  // upper case; none until discovery ended
    std::optional<int> percent;
    bool isBatterySilent = false;
    bool isLinked = false;
    bool isLinkSilent = false;
    bool isIdentified = false;
    bool isIdentitySilent = false;
    int failures = 0;

    // Records a service discovery: false (the caller repeats it) for the first two failures,
    // else the listed services are taken (none listed: an empty set) and true.
    bool discovered(const std::optional<std::vector<std::string>>& uuids, bool failed);
    // Whether the discovered services include the UUID (upper case on both sides).
    [[nodiscard]] bool offers(const std::optional<std::string>& uuid) const;
    // Nothing the peripheral offers is still awaited: its battery level, the profile's vendor
    // service and its PnP ID each came or were given up.
    [[nodiscard]] bool isReady(const BluetoothProfile& profile) const;

    friend bool operator==(const BluetoothSurvey&, const BluetoothSurvey&) = default;
};

}  // namespace cobaltine
