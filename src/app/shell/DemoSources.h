#pragma once
// DemoSources: simulated devices for `--demo`: the simulated HID backend hosting the project's
// emulators (a Razer Naga V3 Pro behind its receiver, with a battery, and a Razer keyboard on its
// cable),
// so the application can be tried with no hardware.
//
// STAND-IN for the source path: the HID device source that turns a backend's nodes into the
// store's candidates is not in this build yet, so `sources()` gives none and the demo shows no
// device. When that source joins, `sources()` makes it over `backend()`.
#include <memory>
#include <vector>

#include "emulators/hid/SimulatedHidBackend.h"
#include "peripherals/contract/DeviceSource.h"

namespace cobaltine {

class DemoSources {
  public:
    DemoSources();

    [[nodiscard]] SimulatedHidBackend& backend() { return *backend_; }
    [[nodiscard]] std::vector<std::shared_ptr<DeviceSource>> sources();

  private:
    std::shared_ptr<SimulatedHidBackend> backend_ = std::make_shared<SimulatedHidBackend>();
};

}  // namespace cobaltine
