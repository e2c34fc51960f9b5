#pragma once
// DemoSources: simulated devices for `--demo`: the simulated HID backend hosting the project's
// emulators (a Razer Naga V3 Pro behind its receiver, with a battery, and a second one on its
// cable), offered to the store by the same device sources as real nodes, so the application can be
// tried with no hardware and the real drivers in the loop. The original settings and confirmations
// of these devices are kept in a temporary folder of the run, never among the user's own.
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "emulators/hid/SimulatedHidBackend.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine {

class DemoSources {
  public:
    DemoSources();

    [[nodiscard]] SimulatedHidBackend& backend() { return *backend_; }
    // The device sources of the catalogues over the simulated devices, made anew at each call.
    [[nodiscard]] std::vector<std::shared_ptr<DeviceSource>> sources(
        const std::vector<DriverCatalog>& catalogs);

  private:
    std::shared_ptr<SimulatedHidBackend> backend_ = std::make_shared<SimulatedHidBackend>();
    QTemporaryDir folder_;
};

}  // namespace cobaltine
