#pragma once
// KoneAirHidDescription: how a KoneAirEmulator shows itself as a HID device, so the simulated HID
// backend, the demo and the kernel bench can host it: the vendor interface (page 0xFF13 usage 1
// on the cable, page 0xFF00 usage 1 on the receiver) with one 64-byte input and one 64-byte
// output report, without a report id.
#include <cstdint>
#include <memory>

#include "device_hid/HidNodeProperties.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/turtle_beach/KoneAirEmulator.h"

namespace cobaltine::turtlebeach::KoneAirHidDescription {

// The report descriptor of the cable's or the receiver's interface.
[[nodiscard]] Bytes descriptor(bool isReceiver);

// What the system shows of the mouse on USB; `location` stands for the bus and ports.
[[nodiscard]] HidNodeProperties properties(const KoneAirEmulator::Model& model,
                                           std::int64_t location = 0x0020'1000);

// The emulator as a simulated HID device: an output report is its request, its answers come as
// input reports.
[[nodiscard]] std::shared_ptr<EmulatedReportDevice> device(
    std::shared_ptr<KoneAirEmulator> emulator, std::int64_t location = 0x0020'1000);

}  // namespace cobaltine::turtlebeach::KoneAirHidDescription
