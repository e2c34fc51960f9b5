#pragma once
// RazerHidDevice: a RazerEmulator as the simulated HID backend hosts it. It shows the system the
// interface a Razer device carries its control reports on: a generic-desktop mouse (or keyboard)
// collection with the device's input report and one 90-byte feature report without a report id.
// A feature report set on it is the emulator's request, a feature report got from it the
// emulator's current reply.
#include <cstdint>
#include <memory>

#include "emulators/hid/EmulatedHidDevice.h"
#include "emulators/razer/RazerEmulator.h"

namespace cobaltine::razer {

class RazerHidDevice final : public EmulatedHidDevice {
  public:
    // `location` stands for the USB bus and ports the device is plugged into.
    explicit RazerHidDevice(std::shared_ptr<RazerEmulator> emulator,
                            std::int64_t location = 0x0014'1000);

    // The report descriptor of the control interface of a mouse or a keyboard.
    [[nodiscard]] static Bytes descriptor(bool isKeyboard);

    [[nodiscard]] const std::shared_ptr<RazerEmulator>& emulator() const { return emulator_; }

    [[nodiscard]] HidNodeProperties properties() const override;
    [[nodiscard]] AnyResult<Bytes> getFeature(std::uint8_t reportID, std::size_t length) override;
    [[nodiscard]] AnyStatus setFeature(std::uint8_t reportID, ByteView report) override;

  private:
    const std::shared_ptr<RazerEmulator> emulator_;
    const std::int64_t location_;
};

}  // namespace cobaltine::razer
