#pragma once
// The kernel bench's check of the Razer emulator's HID description: hosted behind /dev/uhid as a
// Naga V3 Pro, the kernel makes a mouse interface with the 90-byte feature report, and a Razer
// channel over its hidraw feature ioctls identifies the emulator.
#include "device_hid/linux/LinuxHidBackend.h"
#include "tests/kernel/guest/Bench.h"

namespace cobaltine::kernelbench {

void razerEmulator(const Bench& bench, LinuxHidBackend& backend);

}  // namespace cobaltine::kernelbench
