// The channel's analog keys: per-key actuation and rapid trigger, read one key at a time and
// written batch by batch, and the profile-wide switches (continuous rapid trigger, snap tap),
// written with a verified write. Key lists are checked before anything is sent.
#include <algorithm>

#include "razer_device/Channel.h"
#include "razer_protocol/KeyboardCommands.h"

namespace cobaltine::razer {

namespace {

constexpr ClosedRange byteRange{0, 255};
// Zero is allowed so that a snap tap without a pair, passed as an empty list, gets through
// chosenKeys.
constexpr ClosedRange snapTapPair{0, 2};

}  // namespace

// The model's own range wins when the model is known and describes a keyboard; otherwise the
// general range of KeyTravel applies. setActuation checks against this same range, so what
// analogKeysState reports is what a write accepts.
ClosedRange Channel::actuationRange() const {
    if (model_ && model_->keyboard) return model_->keyboard->actuation;
    return KeyTravel::actuationRange;
}

// No list means every travel key, returned before any check, so count has no say there. A given
// list must hold an allowed number of distinct travel keys, and its order is kept. Without count
// the bounds run from 1 to the number of travel keys, so an empty list is refused rather than read
// as all keys.
Result<std::vector<KeyTravel::KeyID>> Channel::chosenKeys(
    const std::optional<std::vector<int>>& keys, std::optional<ClosedRange> count) const {
    const std::vector<KeyTravel::KeyID> travel = travelKeys();
    if (!keys) return travel;
    std::vector<KeyTravel::KeyID> chosen;
    for (const int key : *keys) {
        // Checked before the cast to a byte: 286 would wrap to 30 and pass as a different key.
        if (!byteRange.contains(key)) return fail(PeripheralError::invalidValue);
        chosen.push_back(static_cast<KeyTravel::KeyID>(key));
    }
    const ClosedRange allowed = count.value_or(ClosedRange{1, static_cast<int>(travel.size())});
    if (!allowed.contains(static_cast<int>(chosen.size())))
        return fail(PeripheralError::invalidValue);
    // Each key is compared only with those after it, which is enough to find a duplicate: in {4,
    // 7, 4} the first 4 meets the last.
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (std::find(chosen.begin() + static_cast<std::ptrdiff_t>(i) + 1, chosen.end(),
                      chosen[i]) != chosen.end())
            return fail(PeripheralError::invalidValue);
        if (std::ranges::find(travel, chosen[i]) == travel.end())
            return fail(PeripheralError::invalidValue);
    }
    return chosen;
}

Result<Travel> Channel::keyTravel(int key) {
    if (!byteRange.contains(key)) return fail(PeripheralError::invalidValue);
    const auto id = static_cast<KeyTravel::KeyID>(key);
    const std::vector<KeyTravel::KeyID> travel = travelKeys();
    if (std::ranges::find(travel, id) == travel.end()) return fail(PeripheralError::invalidValue);
    const auto actuation = probe(commands::actuation(store_, id));
    if (!actuation) return fail(actuation.error());
    const auto rapidTrigger = probe(commands::rapidTrigger(store_, id));
    if (!rapidTrigger) return fail(rapidTrigger.error());
    return Travel(*actuation, *rapidTrigger);
}

// Travel is read from the reference key alone and stands for the whole keyboard; keys set
// individually to other values do not show here.
Result<KeyboardSettings> Channel::keyboardSettings() {
    auto travel = keyTravel(KeyTravel::reference);
    if (!travel) return fail(travel.error());
    const auto continuous = probe(commands::continuousRapidTrigger(store_));
    if (!continuous) return fail(continuous.error());
    auto snapTap = probe(commands::snapTap(store_));
    if (!snapTap) return fail(snapTap.error());
    return KeyboardSettings{std::move(*travel), *continuous, std::move(*snapTap)};
}

Result<std::optional<AnalogKeysState>> Channel::analogKeysState() {
    // A mouse gets an empty answer, not an error, and nothing is sent.
    if (!isKeyboard_) return std::nullopt;
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    auto settings = keyboardSettings();
    if (!settings) return fail(settings.error());
    std::vector<int> keys;
    for (const KeyTravel::KeyID key : travelKeys())
        keys.push_back(key);
    return std::optional(AnalogKeysState{
        .travel = std::move(settings->travel),
        .isContinuous = settings->isContinuous,
        .snapTap = std::move(settings->snapTap),
        .actuation = actuationRange(),
        .sensitivity = KeyTravel::sensitivity,
        .keys = std::move(keys),
        .profile = *active ? std::optional<int>(**active) : std::nullopt,
    });
}

// The value and the keys are checked before the profile step, so a refused argument ends the call
// before the device is involved. setRapidTrigger keeps the same order.
Status Channel::setActuation(int tenths, const std::optional<std::vector<int>>& keys,
                             std::optional<int> profile) {
    if (!actuationRange().contains(tenths)) return fail(PeripheralError::invalidValue);
    const auto chosen = chosenKeys(keys, std::nullopt);
    if (!chosen) return fail(chosen.error());
    if (auto step = activeProfileStep(profile); !step) return step;
    return setTravel(TravelBatch::Kind::actuation, *chosen, KeyTravel::actuation(tenths));
}

Status Channel::setRapidTrigger(const RapidTrigger& trigger,
                                const std::optional<std::vector<int>>& keys,
                                std::optional<int> profile) {
    if (!KeyTravel::sensitivity.contains(trigger.tenths))
        return fail(PeripheralError::invalidValue);
    const auto chosen = chosenKeys(keys, std::nullopt);
    if (!chosen) return fail(chosen.error());
    if (auto step = activeProfileStep(profile); !step) return step;
    return setTravel(TravelBatch::Kind::rapidTrigger, *chosen, KeyTravel::rapidTrigger(trigger));
}

Status Channel::setContinuousRapidTrigger(bool isOn, std::optional<int> profile) {
    if (auto step = activeProfileStep(profile); !step) return step;
    return write({commands::setContinuousRapidTrigger(store_, isOn)},
                 commands::continuousRapidTrigger(store_), isOn);
}

Status Channel::setSnapTap(const SnapTap& snapTap, std::optional<int> profile) {
    // A missing pair becomes an empty list, because chosenKeys takes an absent list as all keys.
    // The result serves only as a check; the write below sends snapTap itself.
    if (const auto pair = chosenKeys(snapTap.pair().value_or(std::vector<int>{}), snapTapPair);
        !pair)
        return fail(pair.error());
    if (auto step = activeProfileStep(profile); !step) return step;
    return write({commands::setSnapTap(store_, snapTap)}, commands::snapTap(store_), snapTap);
}

// Travel is written a whole batch at a time, so each batch holding a chosen key is read first and
// only the chosen keys' payload is replaced, which keeps its other keys as they are. For two
// chosen keys in one batch, that batch is read and written once.
Status Channel::setTravel(TravelBatch::Kind kind, const std::vector<KeyTravel::KeyID>& keys,
                          ByteView payload) {
    std::vector<Step> steps;
    for (const TravelBatch& batch : batches(kind)) {
        const bool holdsKey = std::ranges::any_of(batch.keys, [&](KeyTravel::KeyID key) {
            return std::ranges::find(keys, key) != keys.end();
        });
        if (!holdsKey) continue;
        const auto bytes = send(batch.read(store_));
        if (!bytes) return fail(bytes.error());
        // The bytes are the base of the write, so an answer that does not fit the batch must stop
        // here before it is altered and sent back.
        if (!batch.isValid(*bytes)) return fail(PeripheralError::invalidResponse);
        Bytes wanted = batch.replacing(keys, payload, *bytes);
        // A batch that already holds the wanted bytes adds no step. Writing starts only after the
        // loop, so a failed read in a later batch leaves the earlier ones unwritten.
        if (wanted != *bytes) steps.push_back(step(batch, store_, std::move(wanted)));
    }
    if (steps.empty()) return ok();
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    return memory->transaction(steps);
}

// Writes the batch holding the reference key back with the bytes it already has, which exercises
// the write path without asking for a different setting.
Status Channel::rewriteTravel(TravelBatch::Kind kind) {
    const std::vector<TravelBatch> all = batches(kind);
    const auto batch = std::ranges::find_if(all, [](const TravelBatch& candidate) {
        return std::ranges::find(candidate.keys, KeyTravel::reference) != candidate.keys.end();
    });
    if (batch == all.end()) return fail(PeripheralError::notSupported);
    // The wanted bytes stay empty because only the region and the read and write functions of this
    // step are used; it must not be handed to a transaction.
    const Step rewrite = step(*batch, store_, {});
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    const auto secured = memory->open(rewrite.region, rewrite.read);
    if (!secured) return fail(secured.error());
    const auto current = rewrite.read();
    if (!current) return fail(current.error());
    if (!batch->isValid(*current)) return fail(PeripheralError::notSupported);
    // The same bytes serve as the new and the previous value.
    return secured->write<Bytes>(*current, *current, rewrite.region, rewrite.write, rewrite.read);
}

}  // namespace cobaltine::razer
