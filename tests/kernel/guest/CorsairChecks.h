#pragma once
// The kernel bench's check of the Corsair driver through a real hidraw node: the Bragi receiver
// preset hosted behind /dev/uhid as 0x1B1C:0x2B00 (no HID driver of the kernel names that
// product, so hid-generic binds it); a device object over a report channel on its node
// identifies the mouse behind the receiver and reads its battery.
#include <memory>

#include "device_hid/linux/LinuxHidBackend.h"
#include "tests/kernel/guest/Bench.h"

namespace cobaltine::kernelbench {

void corsairReceiver(const Bench& bench, const std::shared_ptr<LinuxHidBackend>& backend);

}  // namespace cobaltine::kernelbench
