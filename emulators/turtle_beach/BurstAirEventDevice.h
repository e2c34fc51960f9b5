#pragma once
// BurstAirEventDevice: the event interface of a BurstAirEmulator (collection 0xFF02:1, one
// unnumbered 8-byte input report) as a simulated HID device: every event the emulator pushes
// goes out as an input report.
#include <memory>

#include "emulators/hid/EmulatedHidDevice.h"
#include "emulators/turtle_beach/BurstAirEmulator.h"

namespace cobaltine::turtlebeach {

class BurstAirEventDevice final : public EmulatedHidDevice,
                                  public std::enable_shared_from_this<BurstAirEventDevice> {
  public:
    // Becomes the emulator's event sink.
    [[nodiscard]] static std::shared_ptr<BurstAirEventDevice> make(
        std::shared_ptr<BurstAirEmulator> emulator, HidNodeProperties properties);

    [[nodiscard]] HidNodeProperties properties() const override { return properties_; }

  private:
    BurstAirEventDevice(std::shared_ptr<BurstAirEmulator> emulator, HidNodeProperties properties)
        : emulator_(std::move(emulator)), properties_(std::move(properties)) {}

    std::shared_ptr<BurstAirEmulator> emulator_;
    HidNodeProperties properties_;
};

}  // namespace cobaltine::turtlebeach
