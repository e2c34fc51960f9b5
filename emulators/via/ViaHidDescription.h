#pragma once
// ViaHidDescription: how a ViaEmulator shows itself as a HID device, so the simulated HID backend,
// the demo and the kernel bench can host it: the raw-HID interface (page 0xFF60, usage 0x61)
// with one 32-byte input and one 32-byte output report, without a report id.
#include <cstdint>
#include <memory>

#include "device_hid/HidNodeProperties.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/via/ViaEmulator.h"

namespace cobaltine::via::ViaHidDescription {

[[nodiscard]] Bytes descriptor();

// What the system shows of the model on USB interface 1; `location` stands for the bus and
// ports it is plugged into.
[[nodiscard]] HidNodeProperties properties(const ViaEmulator::Model& model,
                                           std::int64_t location = 0x0015'1000);

// The emulator as a simulated HID device: an output report is its request, its replies come as
// input reports (from then on they go to the device, not to the emulator's inbox).
[[nodiscard]] std::shared_ptr<EmulatedReportDevice> device(std::shared_ptr<ViaEmulator> emulator,
                                                           std::int64_t location = 0x0015'1000);

}  // namespace cobaltine::via::ViaHidDescription
