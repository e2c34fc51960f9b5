#pragma once
// Peripheral: what every device object is: it identifies itself, reads its battery and gives its
// lines for the diagnostic report. What else a device can do it says by also deriving from
// capability interfaces (PointerDevice, LightingDevice, ...), found with capability<T>().
//
// Device operations are synchronous calls that block on the device's transport; callers run them
// on the device's own worker, one at a time.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/contract/PeripheralIdentity.h"
#include "peripherals/device/BatteryStatus.h"

namespace cobaltine {

class Peripheral {
  public:
    virtual ~Peripheral() = default;

    [[nodiscard]] virtual Result<PeripheralIdentity> identify() = 0;
    // None when the device has no battery reading.
    [[nodiscard]] virtual Result<std::optional<BatteryStatus>> battery() = 0;
    // The device's lines for the diagnostic report.
    [[nodiscard]] virtual std::vector<std::string> report() = 0;

    // The end of the label of the worker this device runs on, after the bundle identifier
    // (".channel" for a Razer channel). Whoever opens the device makes the worker.
    [[nodiscard]] virtual std::string workerSuffix() const { return ".device"; }
};

// The device's capability T, or null when the device object does not adopt it.
template <class T>
[[nodiscard]] T* capability(Peripheral& device) {
    return dynamic_cast<T*>(&device);
}
template <class T>
[[nodiscard]] const T* capability(const Peripheral& device) {
    return dynamic_cast<const T*>(&device);
}
template <class T>
[[nodiscard]] bool adopts(const Peripheral& device) {
    return capability<T>(device) != nullptr;
}

}  // namespace cobaltine
