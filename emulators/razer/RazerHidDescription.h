#pragma once
// RazerHidDescription: how a RazerEmulator shows itself as a HID device, so the simulated HID
// backend (and the kernel bench) can host it: the interface a Razer device carries its control
// reports on, a generic-desktop mouse (or keyboard) collection with the device's input report and
// one 90-byte feature report without a report id.
#include <cstdint>
#include <memory>

#include "device_hid/HidNodeProperties.h"
#include "emulators/hid/EmulatedControlDevice.h"
#include "emulators/razer/RazerEmulator.h"

namespace cobaltine::razer::RazerHidDescription {

// The report descriptor of the control interface of a mouse or a keyboard.
[[nodiscard]] Bytes descriptor(bool isKeyboard);

// What the system shows of the model on USB interface 0; `location` stands for the bus and ports
// it is plugged into.
[[nodiscard]] HidNodeProperties properties(const RazerEmulator::Model& model,
                                           std::int64_t location = 0x0014'1000);

// The emulator as a simulated HID device: a set of feature report 0 is its request, a get of it
// its current reply.
[[nodiscard]] std::shared_ptr<EmulatedControlDevice> device(std::shared_ptr<RazerEmulator> emulator,
                                                            std::int64_t location = 0x0014'1000);

}  // namespace cobaltine::razer::RazerHidDescription
