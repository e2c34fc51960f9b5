#pragma once
// ProfileMonitor: the device source of one report profile: a driver whose protocol travels in
// input and output reports. It lists the interfaces the claim rules give the profile and opens
// one as a report transport handed to the profile's `make`: over Bluetooth LE, where the profile
// finds its report, a LowEnergyReportChannel (never confirmed); elsewhere a ReportChannel, after
// the profile has confirmed, once per product and revision, that the device speaks its protocol.
//
// A vendor profile watches its vendor's nodes; a profile for any vendor watches the usages and
// vendors the claims name, and each vendor's nodes are decided among themselves. An opened
// transport is closed as soon as its candidate leaves the selection.
//
// Opening fails with HIDError::notFound (no longer selected, no format for the interface's output
// reports), the backend's HIDError when the node cannot be opened, or HIDError::unconfirmed.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "device_hid/Claims.h"
#include "device_hid/HIDSource.h"
#include "device_hid/HidBackend.h"
#include "peripherals/contract/HIDProfile.h"
#include "peripherals/files/ConfirmationStore.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class ProfileMonitor final : public HIDSource {
  public:
    // `isGranted` answers whether the system grants a permission (input monitoring).
    ProfileMonitor(std::shared_ptr<HidBackend> backend, HIDProfile profile,
                   std::shared_ptr<OriginalStore> originals, Claims claims,
                   std::shared_ptr<ConfirmationStore> confirmations, Claims::IsGranted isGranted);

    [[nodiscard]] std::string id() const override { return profile_.id; }
    // The label suffix of the threads that read the input reports of this monitor's channels:
    // "." + the profile's id + ".reports".
    [[nodiscard]] std::string reportsSuffix() const { return "." + profile_.id + ".reports"; }

  private:
    // The close action of each opened candidate's transport; touched on the monitor's queue only.
    using Closers = std::unordered_map<DeviceCandidate, std::function<void()>>;

    [[nodiscard]] std::unique_ptr<HIDMonitor> makeMonitor(HIDMonitor::Changed changed) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> open(const HidNode& node,
                                                              const DeviceCandidate& candidate,
                                                              HIDMonitor& monitor) override;

    const std::shared_ptr<HidBackend> backend_;
    const HIDProfile profile_;
    const std::shared_ptr<OriginalStore> originals_;
    const Claims claims_;
    const std::shared_ptr<ConfirmationStore> confirmations_;
    const Claims::IsGranted isGranted_;
    // Shared with the monitor's `changed` closure, which holds it weakly.
    const std::shared_ptr<Closers> closers_ = std::make_shared<Closers>();
};

}  // namespace cobaltine
