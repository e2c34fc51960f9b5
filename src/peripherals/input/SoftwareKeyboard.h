#pragma once
// SoftwareKeyboard: a keyboard remapped by the system presented as an ordinary input-map device,
// so the assignment editor and batch writes work on it unchanged: its drawing comes from a
// software-keys device, its assignments from the application's store of them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/device/Peripheral.h"
#include "peripherals/input/InputMapDevice.h"
#include "peripherals/input/SoftwareAssignments.h"
#include "peripherals/input/SoftwareKeysDevice.h"

namespace cobaltine {

class SoftwareKeyboard final : public Peripheral, public InputMapDevice {
  public:
    // None when the device is not a software-keys device.
    [[nodiscard]] static std::optional<SoftwareKeyboard> make(
        std::shared_ptr<Peripheral> device, std::shared_ptr<SoftwareAssignments> assignments);

    [[nodiscard]] const std::shared_ptr<Peripheral>& device() const { return device_; }
    [[nodiscard]] const std::shared_ptr<SoftwareAssignments>& assignments() const {
        return assignments_;
    }

    [[nodiscard]] Result<PeripheralIdentity> identify() override { return device_->identify(); }
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override {
        return device_->battery();
    }
    // The device's report with its reading notes.
    [[nodiscard]] std::vector<std::string> report() override;

    // None when the device gives no drawing.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    // Only set 1 exists.
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    // Stores the assignment; a key given its own action again loses its stored assignment.
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;

  private:
    SoftwareKeyboard(std::shared_ptr<Peripheral> device, SoftwareKeysDevice& keys,
                     std::shared_ptr<SoftwareAssignments> assignments)
        : device_(std::move(device)), keys_(&keys), assignments_(std::move(assignments)) {}

    [[nodiscard]] Result<KeyboardArrangement> drawing();

    std::shared_ptr<Peripheral> device_;
    SoftwareKeysDevice* keys_;  // the capability of device_, which owns it
    std::shared_ptr<SoftwareAssignments> assignments_;
};

}  // namespace cobaltine
