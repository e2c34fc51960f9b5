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

// Whether a rewrite that ended so may have reached the device: every result but `cancelled`,
// the answer of a driver that stopped or refused before any request that may change the device
// went out. A refusal the driver gives after that (a zone of several that it does not take, a read
// that fails after the write) leaves what went out before it.
bool wasSent(const Status& rewritten) {
    return rewritten || rewritten.error() != PeripheralError::cancelled;
}

// What the probe came to, and whether it left the device otherwise than it found it (a change no
// setting key covers, or a setting it could not put back).
struct ProbeEnding {
    Outcome outcome;
    bool isLeftChanged = false;
};

// What a probe asked to stop after its write still reports: what tells that the device failed or
// was left changed (`unknown`, `damaged`, a side effect or `unrestored` that stayed). A verdict on
// a setting of a device left as it was found is dropped, as the probe runs again later from that
// same state; one on a device left changed is not, since the run again would start from the
// changed state and find nothing.
std::optional<Outcome> afterStop(const ProbeEnding& ending) {
    if (ending.isLeftChanged) return ending.outcome;
    switch (ending.outcome) {
        case Outcome::unknown:
        case Outcome::damaged:
        case Outcome::unrestored:
            return ending.outcome;
        case Outcome::editable:
        case Outcome::rejected:
        case Outcome::unprobed:
        case Outcome::silent:
        case Outcome::sideEffect:
            return std::nullopt;
    }
    return std::nullopt;
}

// The probe from its write's result on: the identity check after a timeout, the state after the
// write and the put-back of every setting that changed.
ProbeEnding afterRewrite(Peripheral& device, const Status& rewritten, const DeviceState& before) {
    const Classified rewrite = classify(rewritten);
    // An unanswered write is silent only while the device still answers otherwise.
    if (rewrite.timedOut && !device.identify()) return {Outcome::unknown};
    const auto after = state(device);
    if (!after) return {rewrite.fallback};
    if (after->hasSameContent(before)) return {rewrite.result};

    // Once the state changed, the write's own result no longer matters.
    const std::set<Stored> changed = after->differences(before);
    // A change no setting key covers, which nothing can put back.
    if (changed.empty()) return {Outcome::sideEffect, true};
    const auto restored = settle(device, changed, before);
    if (restored && restored->hasSameContent(before)) return {Outcome::sideEffect};
    return {Outcome::unrestored, true};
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
    const std::stop_token stop = JobCancellation::current();
    const Status rewritten = prober->rewrite(key);
    // Stopped with nothing sent (the driver says so with `cancelled`): nothing to put back.
    if (stop.stop_requested() && !wasSent(rewritten)) return std::nullopt;
    // Whatever stops it from here, the probe reads the state once more and puts back everything
    // its write changed, as the device must be left as the probe found it.
    const ProbeEnding ending = [&] {
        const JobCancellation uncancelled{std::stop_token()};
        return afterRewrite(device, rewritten, *before);
    }();
    if (stop.stop_requested()) return afterStop(ending);
    return ending.outcome;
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
