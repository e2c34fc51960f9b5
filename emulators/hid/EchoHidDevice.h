#pragma once
// EchoHidDevice: the plainest emulated HID device. It keeps each feature report set on it and
// answers it back, echoes every output report as an input report, and records every report that
// reached it. The backends' own tests and benchmarks exercise the road to a device with it.
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "emulators/hid/EmulatedHidDevice.h"

namespace cobaltine {

class EchoHidDevice final : public EmulatedHidDevice {
  public:
    explicit EchoHidDevice(HidNodeProperties properties) : properties_(std::move(properties)) {}

    [[nodiscard]] HidNodeProperties properties() const override { return properties_; }
    [[nodiscard]] AnyResult<Bytes> getFeature(std::uint8_t reportID, std::size_t length) override;
    [[nodiscard]] AnyStatus setFeature(std::uint8_t reportID, ByteView report) override;
    [[nodiscard]] AnyStatus output(std::uint8_t reportID, ByteView report) override;
    [[nodiscard]] std::vector<int> batteryLevels() const override;

    // Answers no longer than `length` bytes (a device that answers short); none: as kept.
    void setReplyLimit(std::optional<std::size_t> length);
    void setBatteryLevels(std::vector<int> levels);
    // Every feature and output report that reached the device, in order.
    [[nodiscard]] std::vector<Bytes> received() const;

  private:
    const HidNodeProperties properties_;
    mutable std::mutex lock_;
    std::map<std::uint8_t, Bytes> features_;
    std::optional<std::size_t> replyLimit_;
    std::vector<int> batteryLevels_;
    std::vector<Bytes> received_;
};

}  // namespace cobaltine
