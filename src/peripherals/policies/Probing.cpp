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

}  // namespace

Probe::Outcome probe(Peripheral& device, const Stored& key) {
    ProbingDevice* prober = capability<ProbingDevice>(device);
    if (!prober) return Outcome::unprobed;

    // A job asked to stop (the program quits) ends before anything is written, and nothing is
    // learnt.
    if (jobCancelled()) return Outcome::unknown;
    const auto before = state(device);
    if (!before || jobCancelled()) return Outcome::unknown;
    // From the write on the probe runs to its end, even asked to stop, so that what the write
    // changed besides the setting is put back.
    const JobCancellation uncancelled{std::stop_token()};

    const Classified rewrite = classify(prober->rewrite(key));
    // An unanswered write is silent only while the device still answers otherwise.
    if (rewrite.timedOut && !device.identify()) return Outcome::unknown;

    const auto after = state(device);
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
