#pragma once
// HIDSource: what the HID device sources share: their HIDMonitor, made on first use, and the
// device objects they have opened, one per candidate, each kept while its candidate stays
// selected. A candidate that leaves the selection (or changes any field) loses its object, and
// with it the object's transport; the next request opens a new one.
//
// The objects are touched only on the monitor's queue: opening runs inside the monitor's sync(),
// dropping in its `changed` closure. A source's own part is its monitor (label, rules and
// selection) and how it opens a selected node.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "device_hid/HIDMonitor.h"
#include "peripherals/contract/AnyError.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/HIDInterface.h"

namespace cobaltine {

class HIDSource : public DeviceSource {
  public:
    void start(OnChange onChange) final { monitor().start(std::move(onChange)); }
    // The object opened for the candidate, else one opened now and kept (unless the source
    // opens anew on every call). A candidate not selected fails with HIDError::notFound; a
    // failure to open keeps nothing.
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> peripheral(
        const DeviceCandidate& candidate) final;
    // The interfaces and the detection lines at the candidate's location.
    [[nodiscard]] std::vector<HIDInterface> interfaces(const DeviceCandidate& candidate) final;
    [[nodiscard]] std::vector<std::string> detection(const DeviceCandidate& candidate) final;

    // The candidates of owned nodes, in their order: the source's id, the vendor id given or
    // else the node's own, and `fallback` for a node without a name. Of equal candidates the
    // first keeps its node.
    [[nodiscard]] static HIDMonitor::Selection candidates(std::vector<HidNode> owned,
                                                          const std::string& source,
                                                          std::optional<int> vendorID,
                                                          const std::string& fallback);

  protected:
    HIDSource() = default;

    // The monitor of a profile of one vendor: it watches that vendor's nodes and selects those the
    // claims give profile `id`, labelled "." + `id`.
    [[nodiscard]] static std::unique_ptr<HIDMonitor> vendorMonitor(
        std::shared_ptr<HidBackend> backend, const std::string& id, int vendorID,
        const Claims& claims, HIDMonitor::Changed changed);
    // The monitor of a profile of any vendor: it watches the usages and vendors the claims name
    // and decides each vendor's nodes among themselves.
    [[nodiscard]] static std::unique_ptr<HIDMonitor> anyVendorMonitor(
        std::shared_ptr<HidBackend> backend, const std::string& id, const Claims& claims,
        HIDMonitor::Changed changed);

    // Makes the monitor, given the `changed` closure that keeps the objects in step. The monitor
    // must not keep the source alive.
    [[nodiscard]] virtual std::unique_ptr<HIDMonitor> makeMonitor(HIDMonitor::Changed changed) = 0;
    // Opens the device object of a selected node; runs on the monitor's queue.
    [[nodiscard]] virtual AnyResult<std::shared_ptr<Peripheral>> open(
        const HidNode& node, const DeviceCandidate& candidate, HIDMonitor& monitor) = 0;

    // False for a source whose objects are snapshots: each request opens a new one.
    [[nodiscard]] virtual bool keepsDevices() const { return true; }

    // The monitor, made now if it was not yet. Any thread.
    [[nodiscard]] HIDMonitor& monitor();

  private:
    using Devices = std::unordered_map<DeviceCandidate, std::shared_ptr<Peripheral>>;

    // Shared with the monitor's `changed` closure, which holds it weakly.
    std::shared_ptr<Devices> devices_ = std::make_shared<Devices>();
    std::once_flag made_;
    std::unique_ptr<HIDMonitor> monitor_;
};

}  // namespace cobaltine
