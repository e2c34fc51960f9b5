#pragma once
// NotedDevice: a device that brings notes of its own (a battery-only connection).
#include <vector>

#include "peripherals/device/DeviceNote.h"

namespace cobaltine {

class NotedDevice {
  public:
    virtual ~NotedDevice() = default;

    [[nodiscard]] virtual std::vector<DeviceNote> notes() = 0;
};

}  // namespace cobaltine
