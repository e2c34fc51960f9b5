#pragma once
// DeviceSource: a source of device candidates (the HID monitors, the Bluetooth sources). It
// reports its candidates as they change and opens the device object of one on request.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "peripherals/contract/AnyError.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/device/PeripheralKind.h"

namespace cobaltine {

class Peripheral;

class DeviceSource {
  public:
    using OnChange = std::function<void(std::vector<DeviceCandidate>)>;

    virtual ~DeviceSource() = default;

    // Unique among all sources; also the `source` of its candidates.
    [[nodiscard]] virtual std::string id() const = 0;
    // Begins watching; `onChange` receives the complete current list each time it changes, on
    // any thread.
    virtual void start(OnChange onChange) = 0;
    // Opens the device object of a candidate, or returns the one already opened.
    [[nodiscard]] virtual AnyResult<std::shared_ptr<Peripheral>> peripheral(
        const DeviceCandidate& candidate) = 0;
    // The interfaces of the candidate's physical device.
    [[nodiscard]] virtual std::vector<HIDInterface> interfaces(
        const DeviceCandidate& candidate) = 0;
    // What the source detected for the candidate, as lines of the diagnostic report.
    [[nodiscard]] virtual std::vector<std::string> detection(const DeviceCandidate& candidate) = 0;
};

// The greatest non-empty revision text of the interfaces; failing that, the greatest version
// above 0 in decimal; failing that, none.
[[nodiscard]] std::optional<std::string> revision(std::span<const HIDInterface> interfaces);

// The kind the candidate's interfaces declare, for a device that cannot be opened.
[[nodiscard]] std::optional<PeripheralKind> declaredKind(DeviceSource& source,
                                                         const DeviceCandidate& candidate);
// The firmware revision of a candidate whose identity names none.
[[nodiscard]] std::optional<std::string> revision(DeviceSource& source,
                                                  const DeviceCandidate& candidate);

}  // namespace cobaltine
