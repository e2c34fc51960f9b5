#pragma once
// BluetoothBatteryDevice: the device object of a Bluetooth LE device that no driver configures
// (or whose vendor service is not usable): it shows the device's identity, its battery level and
// the link's report lines, with the note that only the battery can be read over this connection.
// Nothing fails and nothing is sent to the device.
#include <optional>
#include <string>
#include <vector>

#include "peripherals/contract/BluetoothLink.h"
#include "peripherals/device/NotedDevice.h"
#include "peripherals/device/Peripheral.h"

namespace cobaltine {

class BluetoothBatteryDevice final : public Peripheral, public NotedDevice {
  public:
    explicit BluetoothBatteryDevice(BluetoothLink link) : link_(std::move(link)) {}

    [[nodiscard]] Result<PeripheralIdentity> identify() override { return link_.identity; }
    // The link's level clamped to 0...100, charging unknown; none without a level.
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override { return link_.report(); }
    [[nodiscard]] std::vector<DeviceNote> notes() override {
        return {DeviceNote::batteryOnlyByConnection};
    }

    [[nodiscard]] const BluetoothLink& link() const { return link_; }

  private:
    const BluetoothLink link_;
};

}  // namespace cobaltine
