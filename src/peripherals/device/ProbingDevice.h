#pragma once
// ProbingDevice: writes a setting's current value again, so probing can tell whether the setting
// sticks without changing it.
#include <map>

#include "peripherals/Result.h"
#include "peripherals/device/Stored.h"

namespace cobaltine {

class ProbingDevice {
  public:
    virtual ~ProbingDevice() = default;

    [[nodiscard]] virtual Status rewrite(const Stored& key) = 0;
    // A revision number per setting; a new revision makes the setting be probed again.
    [[nodiscard]] virtual std::map<Stored, int> probeRevisions() const { return {}; }
};

}  // namespace cobaltine
