#pragma once
// ProbingDevice: writes a setting's current value again, so probing can tell whether the setting
// sticks without changing it.
#include <map>
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/Stored.h"
#include "peripherals/device/UnsentRefusals.h"

namespace cobaltine {

class ProbingDevice {
  public:
    virtual ~ProbingDevice() = default;

    // Every answer counts as sent, whatever the error, once any request that may change the
    // device went out: the probe then reads the state and puts back what changed. Only
    // `cancelled` tells that nothing was sent (see refusedUnsent).
    [[nodiscard]] virtual Status rewrite(const Stored& key) = 0;
    // Where the user picked another profile on the device after the last rewrite went out (the
    // probe then judges nothing and reads only the profile picked): puts back, into the profile
    // the rewrite wrote, what its write moved there beside the setting and still holds as the
    // write left it. Nothing where the device runs that profile still, or for a driver whose
    // rewrite moves nothing beside the setting.
    [[nodiscard]] virtual Status putBackInRewritten() { return ok(); }
    // Whether a rewrite of `key` may move the DPI the device's reading shows (as a stages write
    // makes a profile run its active stage's DPI), for a driver that knows better than the common
    // rule; none leaves it to that rule.
    [[nodiscard]] virtual std::optional<bool> movesShownDPI(const Stored& /*key*/) const {
        return std::nullopt;
    }
    // A revision number per setting; a new revision makes the setting be probed again.
    [[nodiscard]] virtual std::map<Stored, int> probeRevisions() const { return {}; }
};

// The answer of a rewrite that its driver refuses before any request that may change the device
// went out: `cancelled` where the job is asked to stop, so that a stopped probe, with nothing to
// put back, ends at once; otherwise the refusal itself. Either is noted for the probe that listens
// (UnsentRefusals), which then judges and puts back nothing.
[[nodiscard]] inline std::unexpected<PeripheralError> refusedUnsent(PeripheralError error) {
    const PeripheralError answer = jobCancelled() ? PeripheralError::cancelled : error;
    UnsentRefusals::note(answer);
    return fail(answer);
}

}  // namespace cobaltine
