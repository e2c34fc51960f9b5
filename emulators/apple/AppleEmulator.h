#pragma once
// AppleEmulator: a simulated Apple mouse with a battery, as the system shows it: vendor 0x05AC on
// its cable or 0x004C over Bluetooth, a generic-desktop mouse whose report descriptor carries a
// Battery Strength feature report (page 0x06, usage 0x20, 0...100). Nothing configures it; the
// system reports its battery, which in the simulated backend is the battery property and behind
// uhid is the feature report the kernel reads into a power_supply.
//
// Its product id is one no kernel driver lists (hid-apple and hid-magicmouse claim Apple's own
// ids), so that hid-generic binds it behind uhid and the kernel makes its hidraw and input nodes.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "emulators/hid/EmulatedHidDevice.h"

namespace cobaltine::apple {

class AppleEmulator final : public EmulatedHidDevice {
  public:
    static constexpr int usbVendorID = 0x05AC;
    static constexpr int bluetoothVendorID = 0x004C;
    // Listed by no kernel driver (see above).
    static constexpr int productID = 0x7E0A;
    static constexpr std::uint8_t mouseReportID = 1;
    static constexpr std::uint8_t batteryReportID = 2;

    struct Model {
        std::string name = "Apple Mouse";
        bool isBluetooth = false;
        bool hasBattery = true;
        std::int64_t location = 0x0016'1000;
    };

    AppleEmulator();
    explicit AppleEmulator(Model model, int percent = 64);

    [[nodiscard]] const Model& model() const { return model_; }
    [[nodiscard]] int vendorID() const {
        return model_.isBluetooth ? bluetoothVendorID : usbVendorID;
    }
    // The battery's charge changes by itself.
    void setPercent(int percent);
    [[nodiscard]] int percent() const;

    [[nodiscard]] static Bytes descriptor(bool hasBattery);

    [[nodiscard]] HidNodeProperties properties() const override;
    // Feature report 2 is the battery strength: [2, percent]. Others stall.
    [[nodiscard]] AnyResult<Bytes> getFeature(std::uint8_t reportID, std::size_t length) override;
    [[nodiscard]] std::vector<int> batteryLevels() const override;

  private:
    const Model model_;
    mutable std::mutex lock_;
    int percent_;
};

}  // namespace cobaltine::apple
