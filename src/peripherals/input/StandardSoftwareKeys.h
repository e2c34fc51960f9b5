#pragma once
// StandardSoftwareKeys: any device seen as a software-keys device: the device's own drawing when
// it gives one, else for a keyboard the full standard keyboard of its distribution (what the
// keyboard declares, else what the system recorded for it).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/contract/ProductID.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/input/SoftwareKeysDevice.h"

namespace cobaltine {

class StandardSoftwareKeys final : public Peripheral, public SoftwareKeysDevice {
  public:
    // Whether a product is an ISO keyboard; none when unknown. Called from any thread.
    using ISOLookup = std::function<std::optional<bool>(std::optional<ProductID>)>;

    // The default lookup asks the system's keyboard-type record (SystemKeyboardType).
    explicit StandardSoftwareKeys(std::shared_ptr<Peripheral> device, ISOLookup isISO = {});

    [[nodiscard]] const std::shared_ptr<Peripheral>& device() const { return device_; }

    [[nodiscard]] Result<PeripheralIdentity> identify() override { return device_->identify(); }
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override {
        return device_->battery();
    }
    // The wrapped device's report with its reading notes.
    [[nodiscard]] std::vector<std::string> report() override;
    // None, without error, for a device that is not a keyboard or cannot be identified.
    [[nodiscard]] Result<std::optional<KeyboardArrangement>> softwareKeys() override;

  private:
    std::shared_ptr<Peripheral> device_;
    ISOLookup isISO_;
};

// Any device as a software-keys device, with the default ISO lookup.
[[nodiscard]] std::shared_ptr<StandardSoftwareKeys> softwareKeysDevice(
    std::shared_ptr<Peripheral> device);

}  // namespace cobaltine
