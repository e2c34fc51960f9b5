#pragma once
// probe and settle: learning whether a device keeps a setting without changing it. The device
// writes the setting's current value again (ProbingDevice::rewrite); the whole state read before
// and after tells whether the write stuck or disturbed other settings, which are then put back
// from the state read before. Every failure is folded into the outcome.
#include <optional>
#include <set>

#include "peripherals/device/DeviceState.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/Stored.h"
#include "peripherals/policies/Probe.h"

namespace cobaltine {

// `unprobed`, without device traffic, for a device that cannot rewrite settings. A job asked to
// stop (jobCancelled) ends as `unknown`, as below.
[[nodiscard]] Probe::Outcome probe(Peripheral& device, const Stored& key);

// The same probe, ending at its next step when the job is asked to stop (jobCancelled): before
// its write, or inside it where the device stops with nothing half-done, it ends at once; after
// its write, when its reading of the state stopped (or the write went unanswered), it writes the
// setting back from the state read before, unless the write verified that the setting holds that
// value, and ends. None when it stopped so: it learnt nothing. Once the state after the write is
// read, it runs to its end, putting back the other settings the write changed.
[[nodiscard]] std::optional<Probe::Outcome> probeUnlessStopped(Peripheral& device,
                                                               const Stored& key);

// Writes each key back from `target`, in the restoring order, going on past a failed write, and
// returns the state read afterwards; none when that reading fails.
[[nodiscard]] std::optional<DeviceState> settle(Peripheral& device, const std::set<Stored>& keys,
                                                const DeviceState& target);

}  // namespace cobaltine
