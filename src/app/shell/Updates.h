#pragma once
// Updates: the update checker, as the shell uses it. Stand-in until the update checker is built:
// the status stays idle and the periodic tick checks nothing. The confirmation flag is real: the
// tray's "check for updates" raises it for the general page.
#include "runtime/Task.h"
#include "store/Observation.h"

namespace cobaltine {

class Updates {
  public:
    Updates() = default;
    Updates(const Updates&) = delete;
    Updates& operator=(const Updates&) = delete;

    [[nodiscard]] bool isConfirming() const { return isConfirming_.get(); }
    void setConfirming(bool isConfirming) { isConfirming_.set(isConfirming); }

    // The periodic trigger of automatic checks (stand-in: nothing to check yet).
    [[nodiscard]] static Task<void> tick() { co_return; }

  private:
    ObservationRegistrar registrar_;
    Observed<bool> isConfirming_{registrar_, false};
};

}  // namespace cobaltine
