#pragma once
// Swarm2HidDescription: how a Swarm2Emulator shows itself to the system, so the simulated HID
// backend (and the kernel bench) can host it: at one location, the feature interface (0xFF01:1
// with feature report 0x10 of 64 bytes; on the cable also a feature report on 0xFF00:1) and the
// event interface (0xFF01:1 with input report 0x10 of 8 bytes).
#include <cstdint>
#include <memory>
#include <vector>

#include "device_hid/HidNodeProperties.h"
#include "emulators/hid/EmulatedHidDevice.h"
#include "emulators/turtle_beach/Swarm2Emulator.h"

namespace cobaltine::turtlebeach::Swarm2HidDescription {

[[nodiscard]] Bytes featureDescriptor(bool onCable);
[[nodiscard]] Bytes eventDescriptor();

[[nodiscard]] HidNodeProperties featureProperties(const Swarm2Emulator& emulator,
                                                  std::int64_t location);
[[nodiscard]] HidNodeProperties eventProperties(const Swarm2Emulator& emulator,
                                                std::int64_t location);

// The feature interface, then the event interface, which sends every event of the emulator.
[[nodiscard]] std::vector<std::shared_ptr<EmulatedHidDevice>> devices(
    std::shared_ptr<Swarm2Emulator> emulator, std::int64_t location = 0x0016'3000);

}  // namespace cobaltine::turtlebeach::Swarm2HidDescription
