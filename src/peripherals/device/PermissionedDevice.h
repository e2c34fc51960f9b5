#pragma once
// PermissionedDevice: per setting, whether writing it works now or needs a system permission first.
#include <map>

#include "peripherals/device/Means.h"
#include "peripherals/device/Stored.h"

namespace cobaltine {

class PermissionedDevice {
  public:
    virtual ~PermissionedDevice() = default;

    [[nodiscard]] virtual std::map<Stored, Means> means() = 0;
};

}  // namespace cobaltine
