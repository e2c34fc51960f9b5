#pragma once
// BluetoothSource: the device source of Bluetooth LE peripherals ("ble"), made with the
// catalogues' Bluetooth profiles and the claims. It does not watch the system yet: it lists no
// candidate, opens nothing (HIDError::notFound), and asking for access does nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_hid/Claims.h"
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/DeviceSource.h"

namespace cobaltine {

class BluetoothSource final : public DeviceSource {
  public:
    static constexpr std::string_view sourceID = "ble";

    BluetoothSource(std::vector<BluetoothProfile> profiles, std::optional<Claims> claims);

    [[nodiscard]] const std::vector<BluetoothProfile>& profiles() const { return profiles_; }

    [[nodiscard]] std::string id() const override { return std::string(sourceID); }
    void start(OnChange onChange) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> peripheral(
        const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<HIDInterface> interfaces(const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<std::string> detection(const DeviceCandidate& candidate) override;

    // Called when the user asks for Bluetooth access.
    void requestAccess();

  private:
    std::vector<BluetoothProfile> profiles_;
    std::optional<Claims> claims_;
};

}  // namespace cobaltine
