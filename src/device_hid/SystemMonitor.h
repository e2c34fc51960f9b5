#pragma once
// SystemMonitor: the device source of one vendor's devices that the system itself serves: those
// of a catalogue's system profile (recognised), and those of a known brand that no profile
// claims (the unclaimed variant, not recognised). It groups the vendor's nodes into physical
// devices by (transport, location, serial), keeps external devices on USB or Bluetooth whose
// usages declare a kind, and opens each as a SystemDevice: a read-only object with an identity,
// the battery the system publishes, and two report lines.
//
// The unclaimed variant leaves out Bluetooth LE devices, devices at a location where any
// profile owns an interface, and locations whose interfaces have not all arrived yet.
//
// Opening fails only with HIDError::notFound; every call makes a new object.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "device_hid/Claims.h"
#include "device_hid/HIDSource.h"
#include "device_hid/HidBackend.h"
#include "peripherals/contract/SystemProfile.h"
#include "peripherals/device/BatteryStatus.h"
#include "peripherals/device/Connection.h"

namespace cobaltine {

class SystemMonitor final : public HIDSource {
  public:
    // Interfaces of each listed device, ordered by candidate id.
    using Groups = std::unordered_map<DeviceCandidate, std::vector<HidNode>>;

    // The connection of each transport the system names.
    [[nodiscard]] static const std::map<std::string, Connection, std::less<>>& transports();

    // The variant of a system profile for one of its vendor ids: id "<profile id>-<vendor hex>".
    SystemMonitor(std::shared_ptr<HidBackend> backend, const SystemProfile& profile, int vendorID);
    // The unclaimed variant: id "unclaimed-<vendor hex>", the brand the claims give the vendor.
    SystemMonitor(std::shared_ptr<HidBackend> backend, int vendorID, Claims claims);
    ~SystemMonitor() override;
    SystemMonitor(const SystemMonitor&) = delete;
    SystemMonitor& operator=(const SystemMonitor&) = delete;

    [[nodiscard]] std::string id() const override { return id_; }
    [[nodiscard]] const std::vector<std::string>& brands() const { return brands_; }
    [[nodiscard]] int vendorID() const { return vendorID_; }
    [[nodiscard]] bool isUnclaimed() const { return claims_.has_value(); }

  private:
    // What a device's battery function holds: the monitor while it lives.
    struct Link {
        std::mutex lock;
        SystemMonitor* monitor = nullptr;
    };

    [[nodiscard]] bool keepsDevices() const override { return false; }
    [[nodiscard]] std::unique_ptr<HIDMonitor> makeMonitor(HIDMonitor::Changed changed) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> open(const HidNode& node,
                                                              const DeviceCandidate& candidate,
                                                              HIDMonitor& monitor) override;
    // The battery of the candidate's group now; runs on the monitor's queue.
    [[nodiscard]] std::optional<int> batteryPercent(const DeviceCandidate& candidate) const;

    const std::shared_ptr<HidBackend> backend_;
    const std::string id_;
    const std::vector<std::string> brands_;
    const int vendorID_;
    const std::optional<Claims> claims_;
    // Rebuilt by every selection; touched on the monitor's queue only.
    const std::shared_ptr<Groups> groups_ = std::make_shared<Groups>();
    const std::shared_ptr<Link> link_ = std::make_shared<Link>();
};

}  // namespace cobaltine
