#include "peripherals/policies/Probing.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/Capability.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/PutBackExpectation.h"
#include "peripherals/device/UnsentRefusals.h"
#include "peripherals/device/UserMoves.h"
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

// The profile a reading names, as the running one, as the one its stages were read from and as
// the set its assignments show active; a reading made while the user picked another profile
// names two.
std::tuple<std::optional<int>, std::optional<int>, std::optional<int>> profilesNamed(
    const DeviceState& state) {
    std::tuple<std::optional<int>, std::optional<int>, std::optional<int>> named;
    if (state.profiles) std::get<0>(named) = state.profiles->active;
    if (state.pointer && state.pointer->stages && state.pointer->stages->profile)
        std::get<1>(named) = *state.pointer->stages->profile;
    if (state.inputs) std::get<2>(named) = state.inputs->activeSet();
    return named;
}

// Whether the second read names another profile than the first: picked on the device between
// or during the reads, as a probe writes back the profile it reads. The values the second read
// shows are then another profile's than some of the first's, which the probe can neither judge
// nor put back.
bool isOtherProfile(const DeviceState& after, const DeviceState& before) {
    return profilesNamed(after) != profilesNamed(before);
}

// Whether the device runs another profile now than the one the first read named. A reading is
// made in parts, the running profile among the first and the settings kept in the profile after
// it: a profile picked on the device while the second read was under way leaves a reading that
// names the first profile and shows the other's settings (its assignments, its lighting). Read
// once more before that reading's differences are judged or put back; a failed read tells
// nothing, and the put-back's own readings check the profile again.
bool isProfileMovedSince(Peripheral& device, const DeviceState& first) {
    ProfileDevice* profiles = capability<ProfileDevice>(device);
    if (!profiles || !first.profiles) return false;
    const auto now = profiles->profileState();
    return now && *now && (*now)->active != first.profiles->active;
}

// Whether `dpi` is the DPI of a stage of `stages`: the active one, or any other.
bool isStagesDPI(const DPIStages& stages, int dpi, bool isActive) {
    return std::ranges::any_of(stages.stages, [&](const DPIStages::Stage& stage) {
        return stage.dpi == dpi && (stage.id == stages.activeID) == isActive;
    });
}

}  // namespace

// Whether a write of `key` may move the DPI the device runs: a stages write or an activation
// makes it run the active stage's DPI (or the profile's).
bool movesDPI(const Stored& key) {
    return key == Stored::pointer(PointerSetting::stageValues) ||
           key == Stored::pointer(PointerSetting::activeStage) || key == Stored::activeProfile;
}

// Whether what the user moves with the device's own buttons reads otherwise in `read` than in
// `expected`: the running profile, the active stage, the DPI, or the DPI a held-DPI assignment
// gets. A probe writes back the profile and stage it reads, so a move of those is never its own;
// a DPI moved to the active stage's is its own only where `isOwnDPI` (its write or put-back may
// have moved the DPI so).
bool isMovedByUser(const DeviceState& expected, const DeviceState& read, bool isOwnDPI) {
    if (isOtherProfile(read, expected)) return true;
    if (!expected.pointer || !read.pointer) return false;
    const PointerSettings& was = *expected.pointer;
    const PointerSettings& is = *read.pointer;
    if (was.stages && is.stages && was.stages->activeID != is.stages->activeID) return true;
    const bool isDPIMoved =
        was.dpi && is.dpi &&
        (*was.dpi != *is.dpi || was.vertical.value_or(*was.dpi) != is.vertical.value_or(*is.dpi));
    if (isDPIMoved) {
        // The DPI buttons pick a stage, whose DPI the device then runs: a DPI no stage runs is
        // none of theirs. Picked away and back, the stage reads as before and runs its own DPI,
        // as a stages write or activation leaves it too; picked while the first read was under
        // way, that read shows another stage's DPI.
        const bool isStageDPI = is.stages && isStagesDPI(*is.stages, *is.dpi, true);
        const bool wasOtherStages = was.stages && isStagesDPI(*was.stages, *was.dpi, false);
        return isStageDPI && (!isOwnDPI || wasOtherStages);
    }
    return expected.inputs && read.inputs && expected.inputs->heldDPI() != read.inputs->heldDPI();
}

// `before` with what the user moves on the device as `after` shows it: the running stage, the
// DPI it runs and the DPI a held-DPI assignment gets, which the probe never puts back.
DeviceState withUsersMoves(DeviceState before, const DeviceState& after) {
    if (before.pointer && after.pointer) {
        PointerSettings& was = *before.pointer;
        const PointerSettings& is = *after.pointer;
        if (was.stages && is.stages) was.stages->activeID = is.stages->activeID;
        was.dpi = is.dpi;
        was.vertical = is.vertical;
    }
    if (before.inputs && after.inputs) {
        InputLayout::Fields fields = before.inputs->fields();
        fields.heldDPI = after.inputs->heldDPI();
        before.inputs = InputLayout(std::move(fields));
    }
    return before;
}

namespace {

// Whether a write of `key` may move the DPI the device's reading shows, as its driver tells or
// else as the common rule has it.
bool movesShownDPI(Peripheral& device, const Stored& key) {
    if (const ProbingDevice* prober = capability<ProbingDevice>(device))
        if (const std::optional<bool> moves = prober->movesShownDPI(key)) return *moves;
    return movesDPI(key);
}

// A probe that learnt nothing as the user picked another profile after its write still puts back
// what its write moved beside the setting in the profile it wrote (the driver's own record, by
// compare and write), and runs again. A failure leaves the device as the check of the next probe
// finds it.
std::nullopt_t learntNothing(Peripheral& device) {
    if (ProbingDevice* prober = capability<ProbingDevice>(device))
        (void)prober->putBackInRewritten();
    return std::nullopt;
}

// The capability whose reading shows a setting.
Capability shownBy(const Stored& key) {
    using Case = Stored::Case;
    switch (key.kind()) {
        case Case::pointer:
            return Capability::pointer;
        case Case::power:
        case Case::powerSwitch:
        case Case::powerActive:
            return Capability::power;
        case Case::sensor:
            return Capability::sensor;
        case Case::switches:
            return Capability::switches;
        case Case::wheel:
            return Capability::wheel;
        case Case::rate:
            return Capability::rate;
        case Case::brightness:
        case Case::effect:
        case Case::lightIdle:
            return Capability::lighting;
        case Case::inputs:
            return Capability::inputs;
        case Case::activeProfile:
            return Capability::profiles;
        case Case::actuation:
        case Case::rapidTrigger:
        case Case::continuousRapidTrigger:
        case Case::snapTap:
            return Capability::keys;
        case Case::indicators:
            return Capability::indicators;
        case Case::audio:
            return Capability::audio;
        case Case::deviceName:
            return Capability::naming;
    }
    return Capability::pointer;
}

// The put-back of the settings the probe's write changed (`changed`, from `before` to `after`).
// Just before it, what they show is read again: a setting that reads otherwise now than the write
// left it was moved since by the user (a stage picked on the device's own button, with the DPI it
// runs), and is theirs, never put back; what the user moved is applied to what the rest is put
// back to and to what the check after it compares with. The same holds for a move during that
// check of what the put-back did not write. A probe whose reads met the user's move (`isMoved`,
// one the driver notes in `moves`, or one seen here) learnt nothing (none), whatever the put-back
// came to; one whose reads name another profile puts nothing back.
std::optional<ProbeEnding> putBack(Peripheral& device, const std::set<Stored>& changed,
                                   const DeviceState& before, const DeviceState& after,
                                   const DeviceState& first, bool isMoved, const UserMoves& moves) {
    std::set<Capability> shown;
    for (const Stored& key : changed)
        shown.insert(shownBy(key));
    const auto now = refreshed(device, after, shown);
    std::set<Stored> own = changed;
    DeviceState target = before;
    bool isUsersMove = isMoved;
    if (now) {
        // A difference read across the user's pick of another profile is none the probe can
        // judge.
        if (isOtherProfile(*now, first)) return learntNothing(device);
        const std::set<Stored> moved = now->differences(after);
        std::erase_if(own, [&](const Stored& key) { return moved.contains(key); });
        // Nothing the probe wrote came between the reads; the driver may have seen a move
        // between the parts of this one.
        if (moves.isSeen() || isMovedByUser(after, *now, false)) {
            target = withUsersMoves(std::move(target), *now);
            isUsersMove = true;
        }
        if (own != changed) isUsersMove = true;
    }
    std::set<Stored> written;
    const auto restored = [&] {
        // What the put-back's writes expect to find: the reading just made.
        std::optional<PutBackExpectation> expecting;
        if (now) expecting.emplace(*now);
        return settle(device, own, target, &written);
    }();
    // Put back onto the profile the user picked meanwhile: nothing the probe can judge. So too
    // where the driver met that pick during the put-back and refused its write there, though
    // the profile was picked back since: what the write left in its own profile is put back.
    if (restored && isOtherProfile(*restored, first)) return learntNothing(device);
    if (moves.isProfileSeen()) return learntNothing(device);
    if (isUsersMove) return std::nullopt;
    if (restored) {
        // A move during the check of what the put-back did not write is the user's; one of what
        // it wrote (the DPI, which a stages write moves too) is the put-back's failure, unless
        // the last of its writes that set the DPI was the DPI's own and the device took it: the
        // DPI moved after that, and nothing but the user's buttons moves it then.
        const auto setsDPI = [&device](const Stored& key) {
            return key == Stored::pointer(PointerSetting::dpi) || movesShownDPI(device, key);
        };
        const std::vector<Stored> order = DeviceState::restoringOrder(own);
        const auto lastSetting = std::ranges::find_if(order.rbegin(), order.rend(), setsDPI);
        const bool isDPITaken = lastSetting != order.rend() &&
                                *lastSetting == Stored::pointer(PointerSetting::dpi) &&
                                written.contains(*lastSetting);
        const bool isDPIWritten = std::ranges::any_of(own, setsDPI) && !isDPITaken;
        if (isMovedByUser(target, *restored, isDPIWritten) &&
            restored->hasSameContent(withUsersMoves(target, *restored)))
            return std::nullopt;
        if (restored->hasSameContent(target)) return ProbeEnding{Outcome::sideEffect};
        // A profile picked while the check read was under way, as with the second read.
        if (isProfileMovedSince(device, first)) return learntNothing(device);
    }
    return ProbeEnding{Outcome::unrestored, true};
}

// The probe from its write's result on: the identity check after a timeout, the state after the
// write and the put-back of every setting that changed. None where the user moved what the
// device's own buttons pick (seen by the driver's reads, `moves`; or read otherwise after the
// write than the first read and the write of `key` leave it): the probe learnt nothing, and runs
// again from that state, but still puts back by compare and write what its write changed beside
// the user's moves. The DPI the running profile runs is then the user's, even where it reads as
// the write left it (a stage picked away and back): the driver's own record of it is not put
// back, as it is where the user picked another profile.
std::optional<ProbeEnding> afterRewrite(Peripheral& device, const Status& rewritten,
                                        const DeviceState& first, const Stored& key,
                                        const UserMoves& moves) {
    const Classified rewrite = classify(rewritten);
    // An unanswered write is silent only while the device still answers otherwise.
    if (rewrite.timedOut && !device.identify()) return ProbeEnding{Outcome::unknown};
    const auto after = stateToCompare(device);
    if (!after) {
        if (moves.isSeen()) return learntNothing(device);
        return ProbeEnding{rewrite.fallback};
    }
    if (isOtherProfile(*after, first)) return learntNothing(device);
    // Seen by the driver before or in its write, or between the parts of the reading just made.
    const bool isMoved = moves.isSeen() || isMovedByUser(first, *after, movesShownDPI(device, key));
    const DeviceState before = isMoved ? withUsersMoves(first, *after) : first;
    if (after->hasSameContent(before)) {
        if (isMoved) return std::nullopt;
        return ProbeEnding{rewrite.result};
    }

    // A difference read across the user's pick of another profile is none the probe can judge.
    if (isProfileMovedSince(device, first)) return learntNothing(device);
    // Once the state changed, the write's own result no longer matters.
    const std::set<Stored> changed = after->differences(before);
    // A change no setting key covers, which nothing can put back.
    if (changed.empty()) {
        if (isMoved) return std::nullopt;
        return ProbeEnding{Outcome::sideEffect, true};
    }
    const std::optional<ProbeEnding> ending =
        putBack(device, changed, before, *after, first, isMoved, moves);
    if (isMoved) return std::nullopt;
    return ending;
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
    // The probe's own readings are only compared: they judge no restore offer.
    const auto before = stateToCompare(device);
    if (jobCancelled()) return std::nullopt;
    if (!before) return Outcome::unknown;

    // The device honours a stop inside the write only where nothing is left half-done (a journal
    // step runs to its end whatever becomes of the job).
    const std::stop_token stop = JobCancellation::current();
    // What the user moves on the device (the running profile, stage or DPI) read otherwise by the
    // driver inside the rewrite or the put-back than the probe's first read and its own write
    // leave it: the probe learnt nothing, records no verdict and runs again later.
    const UserMoves moves;
    const UnsentRefusals refusals;
    const Status rewritten = prober->rewrite(key);
    // Stopped with nothing sent (the driver says so with `cancelled`): nothing to put back.
    if (stop.stop_requested() && !wasSent(rewritten)) return std::nullopt;
    // Refused with nothing sent: the probe changed nothing, so whatever reads otherwise now (a
    // stage the user picked on the device meanwhile) is not its doing, to judge or to put back.
    if (refusals.isRefusal(rewritten)) {
        if (moves.isSeen()) return std::nullopt;
        const ProbeEnding refused{classify(rewritten).result};
        // A refusal that tells nothing of the setting (the device moved under the probe, `stale`,
        // as a profile picked meanwhile) learnt nothing: the probe runs again from that state.
        if (refused.outcome == Outcome::unknown) return std::nullopt;
        if (stop.stop_requested()) return afterStop(refused);
        // A driver judges whether it can rewrite a setting from its own reads: a pick on the
        // device's own buttons between the probe's first read and those (a profile whose stages
        // read otherwise) can make it refuse a setting it takes otherwise. A refusal kept for
        // good is kept only where the device still reads as the probe found it; else nothing is
        // learnt, and the probe runs again from the user's pick.
        if (refused.outcome == Outcome::unprobed) {
            const auto now = stateToCompare(device);
            if (now && !now->hasSameContent(*before)) return std::nullopt;
        }
        return refused.outcome;
    }
    // Whatever stops it from here, the probe reads the state once more and puts back everything
    // its write changed, as the device must be left as the probe found it.
    const std::optional<ProbeEnding> ending = [&]() -> std::optional<ProbeEnding> {
        const JobCancellation uncancelled{std::stop_token()};
        // Where the driver saw the user move (its reads before the write, or its read-back),
        // what the first read shows of it is no longer what the write met: no move of it is the
        // write's doing.
        return afterRewrite(device, rewritten, *before, key, moves);
    }();
    if (!ending || moves.isSeen()) return std::nullopt;
    if (stop.stop_requested()) return afterStop(*ending);
    return ending->outcome;
}

std::optional<DeviceState> settle(Peripheral& device, const std::set<Stored>& keys,
                                  const DeviceState& target, std::set<Stored>* written) {
    for (const Stored& key : DeviceState::restoringOrder(keys)) {
        // A key that cannot be put back does not stop the others; the final reading decides.
        if (restore(device, key, target) && written) written->insert(key);
    }
    auto settled = state(device);
    if (!settled) return std::nullopt;
    return std::move(*settled);
}

}  // namespace cobaltine
