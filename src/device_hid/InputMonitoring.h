#pragma once
// InputMonitoring: whether this user may listen to the input of the bound vendors' HID devices.
// On Linux that is whether every present HID node of those vendors can be opened for reading
// and writing; with none present nothing is refused. Nothing can prompt for it: the remedy is
// the udev rule shipped in packaging/udev/, which gives the logged-in user those nodes, and
// request() logs where to find it, once.
#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "device_hid/Claims.h"
#include "device_hid/HidBackend.h"

namespace cobaltine {

class InputMonitoring {
  public:
    InputMonitoring(std::shared_ptr<HidBackend> backend, std::set<int> vendorIDs);
    // Over the vendors the catalogues bind, which come from the catalogues alone.
    [[nodiscard]] static InputMonitoring ofCatalogs(const std::vector<DriverCatalog>& catalogs,
                                                    std::shared_ptr<HidBackend> backend);

    [[nodiscard]] const std::set<int>& vendorIDs() const { return vendorIDs_; }

    // Asks the system now. Any thread.
    [[nodiscard]] bool isGranted() const;
    // Logs the remedy the first time it is asked while access is not granted; does nothing when
    // it is granted.
    void request() const;
    // The permission test the claims take: input monitoring is the only permission there is.
    [[nodiscard]] Claims::IsGranted check() const;

  private:
    std::shared_ptr<HidBackend> backend_;
    std::set<int> vendorIDs_;
    std::shared_ptr<std::atomic<bool>> told_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace cobaltine
