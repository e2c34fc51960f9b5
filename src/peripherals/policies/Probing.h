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
// stop (jobCancelled) ends as `unknown` where it learnt nothing, as below.
[[nodiscard]] Probe::Outcome probe(Peripheral& device, const Stored& key);

// The same probe, for a job that may be asked to stop (jobCancelled). Asked before its write, or
// inside it where the driver stops or refuses with nothing sent (the rewrite fails `cancelled`),
// it ends at once; any other answer, a refusal included, may follow a part of the write, unless
// the driver says that it refused with nothing sent (refusedUnsent): the probe then changed
// nothing, and ends with the refusal, judging and putting back nothing it reads otherwise (none
// where the refusal tells nothing of the setting, as `stale` for a profile picked meanwhile).
// Asked once its write may have reached the device, it still reads the state once more
// without the stop and puts back every setting that changed, as the probe does unstopped, so the
// device is left as the probe found it. None when it stopped so: it learnt nothing of the setting
// and is to run again from that state. What says the device failed or was left changed
// (`unknown`, `damaged`, `unrestored`, a side effect that nothing put back) is reported all the
// same, as the same probe reports it unstopped. What the user picks with the device's own
// buttons meanwhile is theirs: a running stage picked so is neither put back nor a side effect,
// and a probe whose second read is of another running profile learnt nothing (none, stopped or
// not) and puts nothing back; so does one whose second read differs from the first while the
// device, read once more, runs another profile (picked while that read was under way). The
// put-back writes only what still reads as the probe's write left it, read again just before:
// a setting the user moved since is theirs, and what the put-back and its check compare with is
// the state before the probe with the user's moves applied. A probe that met such a move learnt
// nothing (none) where the device ends as the move leaves it.
[[nodiscard]] std::optional<Probe::Outcome> probeUnlessStopped(Peripheral& device,
                                                               const Stored& key);

// What the user moves with the device's own buttons (the running profile, stage and DPI), as the
// probe tells it apart from what a write of the program moved; the store's side-effect test of a
// user's write tells it so too.
// Whether a write of `key` may move the DPI the device runs.
[[nodiscard]] bool movesDPI(const Stored& key);
// Whether what the user moves reads otherwise in `read` than in `expected`; a DPI moved to the
// active stage's is the write's own only where `isOwnDPI`.
[[nodiscard]] bool isMovedByUser(const DeviceState& expected, const DeviceState& read,
                                 bool isOwnDPI);
// `before` with what the user moved as `after` shows it.
[[nodiscard]] DeviceState withUsersMoves(DeviceState before, const DeviceState& after);

// Writes each key back from `target`, in the restoring order, going on past a failed write, and
// returns the state read afterwards; none when that reading fails. `written`, where given, gets
// the keys whose write the device took as sent.
[[nodiscard]] std::optional<DeviceState> settle(Peripheral& device, const std::set<Stored>& keys,
                                                const DeviceState& target,
                                                std::set<Stored>* written = nullptr);

}  // namespace cobaltine
