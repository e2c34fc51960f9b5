#pragma once
// Kone2HidDescription: how a Kone2Emulator shows itself to the system, so the simulated HID
// backend (and the kernel bench) can host it: one USB interface whose collection 0xFF01:1 carries
// exactly the six feature reports 0x04 (4 bytes), 0x05 (4), 0x06 (69), 0x07 (101), 0x09 (9) and
// 0x11 (17), report id included.
#include <cstdint>
#include <memory>

#include "device_hid/HidNodeProperties.h"
#include "emulators/hid/EmulatedHidDevice.h"
#include "emulators/turtle_beach/Kone2Emulator.h"

namespace cobaltine::turtlebeach::Kone2HidDescription {

// The report descriptor of the vendor collection.
[[nodiscard]] Bytes descriptor();
// What the system shows of the interface.
[[nodiscard]] HidNodeProperties properties(std::int64_t location);
// The simulated HID device of the emulator.
[[nodiscard]] std::shared_ptr<EmulatedHidDevice> device(std::shared_ptr<Kone2Emulator> emulator,
                                                        std::int64_t location = 0x0015'3000);

}  // namespace cobaltine::turtlebeach::Kone2HidDescription
