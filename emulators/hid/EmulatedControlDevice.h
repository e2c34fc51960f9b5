#pragma once
// EmulatedControlDevice: hosts an emulator that answers whole requests and replies as a
// ControlTransport (the Razer emulator, for one) as a simulated HID device with the given
// properties: a set of feature report 0 is a request, a get of it the reply. Numbered feature
// reports are not the emulator's and are stalled.
#include <memory>

#include "emulators/hid/EmulatedHidDevice.h"
#include "peripherals/contract/ControlTransport.h"

namespace cobaltine {

class EmulatedControlDevice final : public EmulatedHidDevice {
  public:
    EmulatedControlDevice(std::shared_ptr<ControlTransport> emulator, HidNodeProperties properties)
        : emulator_(std::move(emulator)), properties_(std::move(properties)) {}

    [[nodiscard]] HidNodeProperties properties() const override { return properties_; }
    [[nodiscard]] AnyResult<Bytes> getFeature(std::uint8_t reportID, std::size_t length) override;
    [[nodiscard]] AnyStatus setFeature(std::uint8_t reportID, ByteView report) override;

  private:
    std::shared_ptr<ControlTransport> emulator_;
    HidNodeProperties properties_;
};

}  // namespace cobaltine
