#pragma once
// SimulatedPeripheral: one Bluetooth LE peripheral a SimulatedCentral hosts, as the system has
// connected it: its name and address, its GATT services, its battery level and PnP ID, and the
// driver's vendor service, whose writes go to `backing` (an emulator of the device) and whose
// replies come back as notifications. Faults make it misbehave on purpose.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine {

struct SimulatedPeripheral {
    struct Faults {
        bool failsToConnect = false;
        int discoveryErrors = 0;         // service discoveries that fail before one works
        bool lacksBatteryLevel = false;  // the Battery Service has no 2A19
        bool lacksPnp = false;           // Device Information has no 2A50
        bool lacksNotify = false;        // the vendor service has no notify characteristic
        bool silentBattery = false;      // battery reads are never answered
        bool silentPnp = false;          // PnP reads are never answered
        std::optional<int> pnpVendor{};  // the PnP ID names this vendor instead
        std::optional<Bytes> pnp{};      // the PnP ID is these bytes instead
        bool notifyStateError = false;   // turning the vendor notifications on fails
        std::optional<Seconds> notifyLate{};  // ... or is confirmed this late
        // Services whose characteristic discoveries are never answered.
        std::vector<std::string> silentServices{};
        bool writeFails = false;         // writes are answered with an error
        std::optional<Seconds> writeLate{};  // writes are answered this late
        bool writeLost = false;              // writes are never answered
    };

    std::string identifier;
    std::optional<std::string> name;
    std::uint64_t address = 0;  // 48 bits
    int vendorID = 0;
    int productID = 0;
    // Service UUID texts in the order the peripheral lists them.
    std::vector<std::string> services{"1812", "180F", "180A"};
    std::optional<int> battery = 80;
    std::optional<BluetoothService> vendor{};
    std::shared_ptr<ReportTransport> backing{};
    Faults faults{};

    // The address as Linux writes a device's HID_UNIQ: "aa:bb:cc:dd:ee:ff".
    [[nodiscard]] std::string addressText() const;
};

}  // namespace cobaltine
