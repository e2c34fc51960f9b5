#pragma once
// registeredSources: what the device store starts discovery with: the device sources of every
// registered catalogue, given the originals and the confirmations kept in the user files folder.
#include <functional>
#include <memory>
#include <vector>

#include "device_hid/BluetoothCentral.h"
#include "device_hid/ClassicPlatform.h"
#include "device_hid/HidBackend.h"
#include "peripherals/contract/DeviceSource.h"

namespace cobaltine {

// The store's source factory over the system's HID nodes (`backend`), Bluetooth LE central
// (`central`) and classic Bluetooth (`classic`); each call builds new, unstarted sources.
[[nodiscard]] std::function<std::vector<std::shared_ptr<DeviceSource>>()> registeredSources(
    std::shared_ptr<HidBackend> backend, std::shared_ptr<BluetoothCentral> central,
    std::shared_ptr<ClassicPlatform> classic);

}  // namespace cobaltine
