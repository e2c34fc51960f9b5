#pragma once
// BluetoothProfile: how a driver catalogue recognises its Bluetooth LE devices and builds their
// device objects. The Bluetooth LE source matches and opens them.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "peripherals/device/PeripheralKind.h"

namespace cobaltine {

class Peripheral;
struct BluetoothLink;  // what the source hands a driver for one opened device

// A driver's vendor GATT service: the service and the characteristics requests are written to
// and replies notified on (UUID texts).
struct BluetoothService {
    std::string service;
    std::string write;
    std::string notify;
    friend auto operator<=>(const BluetoothService&, const BluetoothService&) = default;
};

// One product of a driver: its display name (none keeps the advertised name without brand) and
// kind.
struct BluetoothModel {
    std::optional<std::string> name;
    PeripheralKind kind = PeripheralKind::unknown;
    friend bool operator==(const BluetoothModel&, const BluetoothModel&) = default;
};

struct BluetoothProfile {
    using Make = std::function<std::shared_ptr<Peripheral>(const BluetoothLink&)>;

    std::set<std::string> manufacturers;  // as the HID layer reports them; also brand words
    std::set<int> vendorIDs;
    std::map<int, BluetoothModel> models;  // by product id
    std::optional<BluetoothService> service;
    // Thread-safe factory; empty means the battery-only device object the source provides.
    Make make;

    // The device belongs to this profile: its manufacturer name is listed, or else a vendor id
    // is given and listed.
    [[nodiscard]] bool matches(const std::string& manufacturer, std::optional<int> vendorID) const;
};

}  // namespace cobaltine
