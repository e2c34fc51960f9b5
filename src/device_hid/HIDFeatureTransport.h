#pragma once
// HIDFeatureTransport: the feature reports of a HID node through the system's own HID calls on
// the node (hidraw's feature ioctls), for a Bluetooth LE device whose reports cannot travel as
// USB requests. The node is opened on the first request and stays open while the transport
// lives; a failed opening leaves it closed, and the next request tries again.
//
// A node that declares any standard usage needs the input-monitoring permission: until it is
// granted every request fails with `notSupported` without opening anything.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "device_hid/Claims.h"
#include "device_hid/HidBackend.h"
#include "device_hid/HidConnection.h"
#include "device_hid/HidNode.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

class HIDFeatureTransport final : public FeatureTransport {
  public:
    // Takes the permission the node needs from its interface; opens nothing.
    HIDFeatureTransport(std::shared_ptr<HidBackend> backend, HidNode found, int length,
                        const HIDInterface& interface, Claims::IsGranted isGranted);

    [[nodiscard]] int length() const { return length_; }
    [[nodiscard]] std::optional<SystemPermission> permission() const { return permission_; }

    // Asks for the smaller of the transport's and the wanted length, at least the id byte; the
    // answer is as long as the device made it.
    [[nodiscard]] AnyResult<Bytes> feature(std::uint8_t reportID, int length) override;
    // An empty report or one longer than the transport's length fails with
    // HIDError::invalidLength, nothing sent.
    [[nodiscard]] AnyStatus setFeature(ByteView report) override;

  private:
    // The opened node: `notSupported` while the permission is missing, the backend's HIDError
    // when the node cannot be opened.
    [[nodiscard]] AnyResult<HidConnection*> opened();

    const std::shared_ptr<HidBackend> backend_;
    const HidNode found_;
    const int length_;
    const std::optional<SystemPermission> permission_;
    const Claims::IsGranted isGranted_;
    std::mutex lock_;  // guards the opening only; the requests themselves are not serialised here
    std::unique_ptr<HidConnection> device_;
};

}  // namespace cobaltine
