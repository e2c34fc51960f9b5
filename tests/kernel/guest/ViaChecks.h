#pragma once
// The kernel bench's checks of the VIA keyboard and Apple mouse emulators: behind /dev/uhid each
// binds hid-generic; a ViaKeyboard over the B1 Pro emulator's hidraw reports identifies it through
// its receiver and reports it whole, and the Apple mouse's battery strength feature report becomes
// a power_supply whose capacity the backend reads, as it changes.
#include "device_hid/linux/LinuxHidBackend.h"
#include "tests/kernel/guest/Bench.h"

namespace cobaltine::kernelbench {

void viaKeyboard(const Bench& bench, LinuxHidBackend& backend);
void appleBattery(const Bench& bench, LinuxHidBackend& backend);

}  // namespace cobaltine::kernelbench
