#pragma once
// EmulatedReportDevice: hosts an emulator that speaks in output and input reports, seen from the
// driver's side as a ReportTransport (the VIA keyboard emulator, for one), as a simulated HID
// device with the given properties. Each output report is written to the emulator, and the input
// reports it then holds are sent to the device's readers in order.
#include <memory>

#include "emulators/hid/EmulatedHidDevice.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine {

class EmulatedReportDevice final : public EmulatedHidDevice {
  public:
    EmulatedReportDevice(std::shared_ptr<ReportTransport> emulator, HidNodeProperties properties)
        : emulator_(std::move(emulator)), properties_(std::move(properties)) {}

    [[nodiscard]] HidNodeProperties properties() const override { return properties_; }
    // Report 0 arrives as its payload alone; a numbered report begins with its id.
    [[nodiscard]] AnyStatus output(std::uint8_t reportID, ByteView report) override;

  private:
    std::shared_ptr<ReportTransport> emulator_;
    HidNodeProperties properties_;
};

}  // namespace cobaltine
