#pragma once
// systemReport: what the diagnostic report uses on this computer: the built-in settings, the
// running version, the button listener on the device's input nodes (hearing the nodes the
// software remapper holds through `grabbed`; none while the devices are emulated), the save dialog
// and the desktop's mail program.
#include <memory>

#include "app/report/DeviceReport.h"
#include "device_hid/linux/GrabbedPresses.h"

namespace cobaltine {

[[nodiscard]] DeviceReport::Services systemReport(Executor& executor, Defaults& defaults,
                                                  std::shared_ptr<GrabbedPresses> grabbed,
                                                  bool isEmulated);

}  // namespace cobaltine
