#pragma once
// EmulatedFeatureDevice: hosts an emulator that answers feature reports as a FeatureTransport
// (the LampArray emulator, for one) as a simulated HID device with the given properties.
#include <memory>

#include "emulators/hid/EmulatedHidDevice.h"
#include "peripherals/contract/FeatureTransport.h"

namespace cobaltine {

class EmulatedFeatureDevice final : public EmulatedHidDevice {
  public:
    EmulatedFeatureDevice(std::shared_ptr<FeatureTransport> emulator, HidNodeProperties properties)
        : emulator_(std::move(emulator)), properties_(std::move(properties)) {}

    [[nodiscard]] HidNodeProperties properties() const override { return properties_; }
    [[nodiscard]] AnyResult<Bytes> getFeature(std::uint8_t reportID, std::size_t length) override;
    [[nodiscard]] AnyStatus setFeature(std::uint8_t reportID, ByteView report) override;

  private:
    std::shared_ptr<FeatureTransport> emulator_;
    HidNodeProperties properties_;
};

}  // namespace cobaltine
