// The analog keys of CorsairPeripheral: actuation points and rapid trigger read from the active
// stored profile's key-travel files, and written back through one journaled file change.
#include <algorithm>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

namespace corsair_analog_keys {

using Kind = BragiProfile::Kind;

// Both ends of the range are accepted. setRapidTrigger puts the press and the release value
// through this check before any file is read.
bool isSensitivity(int tenths) {
    return tenths >= BragiTravel::finestSensitivity && tenths <= BragiTravel::coarsestSensitivity;
}

// A file the edit reads: named by the profile and sound as its kind.
Result<std::optional<Bytes>> soundFile(std::optional<std::uint16_t> id, Kind kind,
                                       BragiLink::Files& files) {
    // A profile that names no such file and a file that is not sound both give a successful result
    // holding an empty optional; only a failed read gives an error. Callers therefore test twice,
    // first the result and then the optional.
    if (!id) return std::optional<Bytes>{};
    auto bytes = files.read(*id);
    if (!bytes) return fail(bytes.error());
    if (!BragiProfile::isSound(*bytes, kind)) return std::optional<Bytes>{};
    return std::optional(std::move(*bytes));
}

// The profile's trigger file, which an edit of rapid trigger needs sound.
Result<BragiTravel::Trigger> soundTrigger(const BragiProfile::Parts& parts,
                                          BragiLink::Files& files) {
    auto bytes = soundFile(parts.trigger, BragiProfile::Kind::trigger, files);
    if (!bytes) return fail(bytes.error());
    // Turning the empty optional into an error here means that, once this function succeeds,
    // parts.trigger is known to hold an id. Both rapid trigger edits rely on that when they
    // dereference it.
    if (!*bytes) return fail(PeripheralError::invalidValue);
    return BragiTravel::Trigger(std::move(**bytes));
}

}  // namespace corsair_analog_keys

// No stored profile, or travel files that list no keys, gives an empty optional and not an error.
Result<std::optional<AnalogKeysState>> CorsairPeripheral::analogKeysState() {
    auto profile = storedProfile();
    if (!profile) return fail(profile.error());
    if (!*profile) return std::optional<AnalogKeysState>{};
    const auto actuation = (*profile)->actuation();
    const auto trigger = (*profile)->trigger();
    // The actuation file decides the key list whenever it is there, even if its own list is empty.
    // The trigger file is asked only when there is no actuation file.
    const std::vector<int> keys =
        actuation ? actuation->keys() : (trigger ? trigger->keys() : std::vector<int>{});
    if (keys.empty()) return std::optional<AnalogKeysState>{};
    // Stays empty while no listed key has rapid trigger on. Otherwise the first such key decides:
    // with the first key off and the second on, the flag of the second is reported and the search
    // stops.
    std::optional<bool> isContinuous;
    if (trigger) {
        for (const int key : keys) {
            const auto reading = trigger->trigger(key);
            if (reading && reading->trigger.isOn) {
                isContinuous = reading->isContinuous;
                break;
            }
        }
    }
    // The travel in the state is that of the first listed key alone. Other keys can hold other
    // values, which keyTravel reads one key at a time.
    std::optional<RapidTrigger> first;
    if (trigger)
        if (const auto reading = trigger->trigger(keys.front())) first = reading->trigger;
    // The profile number counts from 1, so stored index 0 is reported as 1. retravel subtracts the
    // one again when it is given a profile number.
    return std::optional(AnalogKeysState{
        .travel = Travel(actuation ? actuation->tenths(keys.front()) : std::nullopt, first),
        .isContinuous = isContinuous,
        .snapTap = std::nullopt,
        .actuation = ClosedRange{BragiTravel::shallowestActuation, BragiTravel::deepestActuation},
        .sensitivity =
            ClosedRange{BragiTravel::finestSensitivity, BragiTravel::coarsestSensitivity},
        .keys = keys,
        .profile = (*profile)->index + 1,
    });
}

// Unlike analogKeysState, this reports a missing stored profile as notSupported. A missing travel
// file only leaves its half of the result empty.
Result<Travel> CorsairPeripheral::keyTravel(int key) {
    auto profile = storedProfile();
    if (!profile) return fail(profile.error());
    if (!*profile) return fail(PeripheralError::notSupported);
    const auto actuation = (*profile)->actuation();
    const auto trigger = (*profile)->trigger();
    std::optional<RapidTrigger> rapid;
    if (trigger)
        if (const auto reading = trigger->trigger(key)) rapid = reading->trigger;
    return Travel(actuation ? actuation->tenths(key) : std::nullopt, rapid);
}

// The common path of the actuation and rapid trigger setters. The callback reads the files it
// needs and returns the new bytes; this method turns them into changes and commits them together,
// so an error from the callback ends the call before anything is written.
Status CorsairPeripheral::retravel(const TravelEdit& edit, std::optional<int> profile) {
    const Hold hold(*this);
    // The travel files rewritten are those of the profile asked for, or the edit is stale.
    auto copied = profile ? copiesOf(*profile - 1) : copies();
    if (!copied) return fail(copied.error());
    if (!*copied) return fail(PeripheralError::notSupported);
    const Copies unit = std::move(**copied);
    const auto position = static_cast<std::size_t>(unit.stored.index);
    // A negative index becomes a huge number in the cast above, so this one comparison refuses it
    // along with an index past the end.
    if (position >= unit.stored.parts.size()) return fail(PeripheralError::invalidValue);
    const BragiProfile::Parts parts = unit.stored.parts[position];
    const Namer name = namer(unit.originals, unit.product, unit.stored.index, unit.stored);
    forget();
    auto written = link_->files<bool>([&](BragiLink::Files& files) -> Result<bool> {
        auto planned = edit(parts, files);
        if (!planned) return fail(planned.error());
        std::vector<Change> changes;
        // The binding is a reference so that the bytes can be moved out of the plan. With isNew
        // and restores both false, steps() refuses a file that now reads empty and skips one that
        // already holds the wanted bytes.
        for (auto& [id, kind, bytes] : *planned)
            changes.push_back(Change{.id = id,
                                     .region = name(id),
                                     .wanted = std::move(bytes),
                                     .kind = kind,
                                     .isNew = false,
                                     .restores = false,
                                     .releasing = Change::Release::reference()});
        Tree tree(files);
        if (auto committed = commit(changes, tree, unit.originals, files); !committed)
            return fail(committed.error());
        return true;
    });
    if (!written) return fail(written.error());
    return ok();
}

Status CorsairPeripheral::setActuation(int tenths, const std::optional<std::vector<int>>& keys,
                                       std::optional<int> profile) {
    if (tenths < BragiTravel::shallowestActuation || tenths > BragiTravel::deepestActuation)
        return fail(PeripheralError::invalidValue);
    return retravel(
        [&](const BragiProfile::Parts& parts, BragiLink::Files& files) -> Result<TravelFiles> {
            auto bytes = corsair_analog_keys::soundFile(parts.actuation,
                                                        BragiProfile::Kind::actuation, files);
            if (!bytes) return fail(bytes.error());
            if (!*bytes) return fail(PeripheralError::invalidValue);
            BragiTravel::Actuation actuation(std::move(**bytes));
            // No key list means every key in the actuation file. An empty list is passed on as it
            // is and does not turn into all keys.
            const std::vector<int> chosen = keys.value_or(actuation.keys());
            if (!actuation.set(tenths, chosen)) return fail(PeripheralError::invalidValue);
            TravelFiles planned{
                {*parts.actuation, BragiProfile::Kind::actuation, actuation.bytes()}};
            // A profile without a release file is finished with the actuation file alone.
            if (!parts.release) return planned;
            auto release =
                corsair_analog_keys::soundFile(parts.release, BragiProfile::Kind::actuation, files);
            if (!release) return fail(release.error());
            if (!*release) return fail(PeripheralError::invalidResponse);
            // The release file is derived from the actuation already changed above, for the same
            // chosen keys, so set() has to come first. If this fails, the actuation file is not
            // written either.
            const auto released =
                BragiTravel::Actuation(std::move(**release)).released(actuation, chosen);
            if (!released) return fail(PeripheralError::invalidResponse);
            planned.push_back({*parts.release, BragiProfile::Kind::actuation, released->bytes()});
            return planned;
        },
        profile);
}

Status CorsairPeripheral::setRapidTrigger(const RapidTrigger& trigger,
                                          const std::optional<std::vector<int>>& keys,
                                          std::optional<int> profile) {
    // An absent release value falls back to the press value for this check. The range applies even
    // when the trigger is being switched off.
    if (!corsair_analog_keys::isSensitivity(trigger.tenths) ||
        !corsair_analog_keys::isSensitivity(trigger.release.value_or(trigger.tenths)))
        return fail(PeripheralError::invalidValue);
    return retravel(
        [&](const BragiProfile::Parts& parts, BragiLink::Files& files) -> Result<TravelFiles> {
            auto file = corsair_analog_keys::soundTrigger(parts, files);
            if (!file) return fail(file.error());
            if (!file->set(trigger, keys.value_or(file->keys())))
                return fail(PeripheralError::invalidValue);
            return TravelFiles{{*parts.trigger, BragiProfile::Kind::trigger, file->bytes()}};
        },
        profile);
}

Status CorsairPeripheral::setContinuousRapidTrigger(bool isOn, std::optional<int> profile) {
    return retravel(
        [&](const BragiProfile::Parts& parts, BragiLink::Files& files) -> Result<TravelFiles> {
            auto file = corsair_analog_keys::soundTrigger(parts, files);
            if (!file) return fail(file.error());
            file->setContinuous(isOn);
            return TravelFiles{{*parts.trigger, BragiProfile::Kind::trigger, file->bytes()}};
        },
        profile);
}

Status CorsairPeripheral::setSnapTap(const SnapTap&, std::optional<int>) {
    // These keyboards have no snap tap.
    return fail(PeripheralError::notSupported);
}

}  // namespace cobaltine::corsair
