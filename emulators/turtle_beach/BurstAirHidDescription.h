#pragma once
// BurstAirHidDescription: how a BurstAirEmulator shows itself to the system, so the simulated
// HID backend (and the kernel bench) can host it: at one location, the feature collection
// 0xFF00:1 with feature report 0x03 of 64 bytes (0x05 of 21 bytes over Bluetooth LE) and, on the
// cable and the receiver, the event collection 0xFF02:1 with its unnumbered 8-byte input report.
#include <cstdint>
#include <memory>
#include <vector>

#include "device_hid/HidNodeProperties.h"
#include "emulators/hid/EmulatedHidDevice.h"
#include "emulators/turtle_beach/BurstAirEmulator.h"

namespace cobaltine::turtlebeach::BurstAirHidDescription {

// The report descriptor of the feature collection.
[[nodiscard]] Bytes featureDescriptor(bool isLowEnergy);
// The report descriptor of the event collection.
[[nodiscard]] Bytes eventDescriptor();

// What the system shows of the feature interface and of the event interface.
[[nodiscard]] HidNodeProperties featureProperties(const BurstAirEmulator& emulator,
                                                  std::int64_t location);
[[nodiscard]] HidNodeProperties eventProperties(const BurstAirEmulator& emulator,
                                                std::int64_t location);

// The simulated HID devices of the emulator: the feature interface, then over USB the event
// interface.
[[nodiscard]] std::vector<std::shared_ptr<EmulatedHidDevice>> devices(
    std::shared_ptr<BurstAirEmulator> emulator, std::int64_t location = 0x0015'2000);

}  // namespace cobaltine::turtlebeach::BurstAirHidDescription
