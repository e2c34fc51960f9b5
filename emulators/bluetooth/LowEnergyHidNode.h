#pragma once
// LowEnergyHidNode: the HID node the system makes for a Bluetooth LE peripheral's HID service,
// as the simulated HID backend hosts it: the transport "Bluetooth Low Energy", the peripheral's
// ids and name, its address as the serial number (HID_UNIQ) and as the location, no
// manufacturer name (Linux gives none there), and the report descriptor of a mouse or a
// keyboard. It answers no request.
#include "emulators/bluetooth/SimulatedPeripheral.h"
#include "emulators/hid/EmulatedHidDevice.h"
#include "peripherals/device/PeripheralKind.h"

namespace cobaltine {

class LowEnergyHidNode final : public EmulatedHidDevice {
  public:
    // A blank name stands for a node whose name the system has not read yet.
    LowEnergyHidNode(const SimulatedPeripheral& peripheral, PeripheralKind kind);

    [[nodiscard]] HidNodeProperties properties() const override { return properties_; }

  private:
    HidNodeProperties properties_;
};

}  // namespace cobaltine
