#pragma once
// The kernel bench's checks of the Logitech driver through real hidraw nodes: the HID++ emulator
// behind /dev/uhid as a receiver on the USB bus (with a product id no HID driver of the kernel
// names, so hid-generic binds it) and as a Bluetooth LE mouse on the Bluetooth bus; the mouse
// object identifies it over a report channel and a Bluetooth LE report channel.
#include <memory>

#include "device_hid/linux/LinuxHidBackend.h"
#include "tests/kernel/guest/Bench.h"

namespace cobaltine::kernelbench {

void logitechEmulator(const Bench& bench, const std::shared_ptr<LinuxHidBackend>& backend);

}  // namespace cobaltine::kernelbench
