#pragma once
// The kernel bench's check of the Burst II Air emulator: hosted behind /dev/uhid as 0x10F5:0x5002
// (no kernel HID driver names the vendor), the kernel makes a hidraw node of the 0xFF00:1
// collection with feature report 0x03 of 64 bytes, and a BurstAirMouse over an
// HIDFeatureTransport on that node (the feature ioctls a USB node gets too) identifies it.
// The Burst II Pro receiver, 0x10F5:0x5029, shows feature report 0x10 on 0xFF01:1; a Swarm II
// link reads its status through the feature ioctls while a second node, its event collection,
// sends an acknowledgement as an input report that an event channel on that node receives.
// The Kone II emulator likewise as 0x10F5:0x5008 with the six numbered feature reports of
// 0xFF01:1: a Kone2Mouse identifies it and reads a settings block through a select and a
// numbered get.
#include <memory>

#include "device_hid/linux/LinuxHidBackend.h"
#include "tests/kernel/guest/Bench.h"

namespace cobaltine::kernelbench {

// Runs the Burst II Air check, then the Kone II one.
void turtleBeachEmulator(const Bench& bench, std::shared_ptr<LinuxHidBackend> backend);
void swarm2Emulator(const Bench& bench, std::shared_ptr<LinuxHidBackend> backend);
void kone2Emulator(const Bench& bench, std::shared_ptr<LinuxHidBackend> backend);

// The Kone Pro Air emulator behind /dev/uhid as 0x1E7D:0x2C92 with its 0xFF13:1 collection: the
// kernel's special-driver table names older ROCCAT products of the vendor, not this one, so
// hid-generic binds it and makes a hidraw node, over which a ReportChannel carries a
// TurtleBeachMouse that identifies the mouse.
void koneProAir(const Bench& bench, LinuxHidBackend& backend);

}  // namespace cobaltine::kernelbench
