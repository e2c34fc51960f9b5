#include "peripherals/policies/Probing.h"

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/policies/DeviceReading.h"
#include "peripherals/policies/Restore.h"

namespace cobaltine {
namespace {

using Outcome = Probe::Outcome;

// What a rewrite's result means, and what to report when the state cannot be read after it.
struct Classified {
    Outcome result;
    Outcome fallback;
    bool timedOut = false;
};

Classified classify(const Status& rewritten) {
    std::optional<PeripheralError> error;
    if (!rewritten) error = rewritten.error();
    // The findings' classification, with a timeout taken as silent only after the identity
    // check below.
    const Outcome result = Probe::outcome(error);
    return {result, result == Outcome::damaged ? Outcome::damaged : Outcome::unknown,
            error == PeripheralError::timeout};
}

// Whether a rewrite that ended so may have left the setting other than it was: it verified, or
// it sent nothing.
bool mayHaveChanged(const Status& rewritten) {
    if (rewritten) return false;
    const PeripheralError error = rewritten.error();
    return error != PeripheralError::notSupported && error != PeripheralError::invalidValue &&
           error != PeripheralError::cancelled;
}

}  // namespace

Probe::Outcome probe(Peripheral& device, const Stored& key) {
    return probeUnlessStopped(device, key).value_or(Outcome::unknown);
}

std::optional<Probe::Outcome> probeUnlessStopped(Peripheral& device, const Stored& key) {
    ProbingDevice* prober = capability<ProbingDevice>(device);
    if (!prober) return Outcome::unprobed;

    // Asked to stop (the program quits, or the user's own write waits): nothing is written and
    // nothing learnt.
    if (jobCancelled()) return std::nullopt;
    const auto before = state(device);
    if (jobCancelled()) return std::nullopt;
    if (!before) return Outcome::unknown;

    // The device honours a stop inside the write only where nothing is left half-done (a journal
    // step runs to its end whatever becomes of the job).
    const Status rewritten = prober->rewrite(key);
    // Stopped before the state after the write was read: only the setting itself was written,
    // and it is put back at once unless the write verified it.
    const auto stopped = [&]() -> std::optional<Outcome> {
        const JobCancellation uncancelled{std::stop_token()};
        if (mayHaveChanged(rewritten)) (void)restore(device, key, *before);
        return std::nullopt;
    };
    const Classified rewrite = classify(rewritten);
    if (rewrite.timedOut && jobCancelled()) return stopped();
    // An unanswered write is silent only while the device still answers otherwise.
    if (rewrite.timedOut && !device.identify()) return Outcome::unknown;

    // A device that reads its state in many steps stops between two of them.
    const auto after = state(device);
    if (!after && jobCancelled()) return stopped();
    // From here the probe runs to its end, so that what the write changed besides the setting
    // is put back.
    const JobCancellation uncancelled{std::stop_token()};
    if (!after) return rewrite.fallback;
    if (after->hasSameContent(*before)) return rewrite.result;

    // Once the state changed, the write's own result no longer matters.
    const std::set<Stored> changed = after->differences(*before);
    if (changed.empty()) return Outcome::sideEffect;  // a change no setting key covers
    const auto restored = settle(device, changed, *before);
    if (restored && restored->hasSameContent(*before)) return Outcome::sideEffect;
    return Outcome::unrestored;
}

std::optional<DeviceState> settle(Peripheral& device, const std::set<Stored>& keys,
                                  const DeviceState& target) {
    for (const Stored& key : DeviceState::restoringOrder(keys)) {
        // A key that cannot be put back does not stop the others; the final reading decides.
        (void)restore(device, key, target);
    }
    auto settled = state(device);
    if (!settled) return std::nullopt;
    return std::move(*settled);
}

}  // namespace cobaltine
