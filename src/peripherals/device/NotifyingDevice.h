#pragma once
// NotifyingDevice: a device that announces changes it makes by itself (a button that switches DPI,
// a battery that drains).
#include "peripherals/contract/AsyncStream.h"
#include "peripherals/device/ChangeNotice.h"
#include "peripherals/device/Means.h"

namespace cobaltine {

class NotifyingDevice {
  public:
    virtual ~NotifyingDevice() = default;

    // A stream the device feeds when it changes by itself.
    [[nodiscard]] virtual AsyncStream<ChangeNotice> notices() = 0;
    // Whether the notices are available now or need a system permission first.
    [[nodiscard]] virtual Means noticeMeans() = 0;
    // Which capabilities, and whether the battery, the notices cover.
    [[nodiscard]] virtual ChangeNotice announces() = 0;
};

}  // namespace cobaltine
