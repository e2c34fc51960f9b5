#pragma once
// BluetoothLink: what the Bluetooth LE source hands a driver's `make` for one opened device: who
// the device is, how to read its battery level, the request/reply exchange over the driver's
// vendor GATT service when that service became usable, and the lines the diagnostic report
// shows of the GATT connection.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/contract/PeripheralIdentity.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine {

struct BluetoothLink {
    // Both functions are called from any thread.
    using BatteryPercent = std::function<std::optional<int>()>;
    using GattLines = std::function<std::vector<std::string>()>;

    PeripheralIdentity identity;
    // The latest level of the Battery Service; none (or no function) when unknown.
    BatteryPercent batteryPercent;
    // Writes of 1 to 20 bytes to the vendor service's write characteristic, and its
    // notifications as input. Null when the vendor service is not usable (or there is none).
    std::shared_ptr<ReportTransport> exchange;
    std::vector<std::string> services;  // UUID texts of the services the device offered
    GattLines gatt;

    // The battery level, none when the link has no reader or the reader has no level.
    [[nodiscard]] std::optional<int> percent() const;
    // "service <uuid>" for each service in ascending text order, then the GATT lines.
    [[nodiscard]] std::vector<std::string> report() const;
};

}  // namespace cobaltine
