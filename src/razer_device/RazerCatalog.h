#pragma once
// The Razer driver's catalogue: which HID interfaces and Bluetooth LE devices belong to the Razer
// driver and how each becomes a device object. A USB or receiver-connected device becomes a
// Channel over its control transport; a Razer LampArray interface where no control interface was
// claimed (a headset) becomes a standard LampArray; a Bluetooth LE mouse or keyboard becomes a
// RazerBluetoothMouse, or a battery-only device when the vendor service is not usable.
//
// Both values are built once, on first use, and never change; reading them and calling their
// factories is safe from any thread. Each factory call builds a new, independent device object.
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine::razer {

// The vendor GATT service: requests go to the write characteristic, replies come as
// notifications of the notify characteristic.
inline constexpr const char* bluetoothServiceUUID = "52401523-F97C-7F90-0E7F-6C6F4E36DB1C";
inline constexpr const char* bluetoothWriteUUID = "52401524-F97C-7F90-0E7F-6C6F4E36DB1C";
inline constexpr const char* bluetoothNotifyUUID = "52401525-F97C-7F90-0E7F-6C6F4E36DB1C";

// The catalogue the registry lists first.
[[nodiscard]] const DriverCatalog& driverCatalog();
// The Bluetooth LE profile; the catalogue holds a copy.
[[nodiscard]] const BluetoothProfile& bluetoothProfile();

}  // namespace cobaltine::razer
