// The emulated device's onboard profiles: creating one in a free slot, deleting a stored one
// that is not active, and activating one, which makes its values the settings in effect (a
// keyboard with polling slots reloads its rate in use from the profile's slot). A profile button
// switches to the next stored profile (round, also back to the same one where only one is
// stored), a profile-select button to its profile where that is stored, and activates it.
#include <algorithm>
#include <utility>

#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerReplyStatus.h"

namespace cobaltine::razer {

namespace {

using reply::refusal;
constexpr std::uint8_t createProfileID = 0x02;
constexpr std::uint8_t inEffect = 0;

}  // namespace

// Creating fills a free slot with the settings in effect and the factory actions (or those the
// model gives for the slot); deleting removes every value of a stored profile that is not
// active. Anything else is refused.
std::optional<std::uint8_t> RazerEmulator::changeProfiles(const Report& request) {
    const std::uint8_t profile = request.arguments[0];
    const bool isStoredProfile = storedProfiles_.contains(profile);
    const Setting actions = model_.isKeyboard ? Setting::keys : Setting::buttons;
    if (request.commandID == createProfileID) {
        if (profile < 1 || profile > model_.profileMaximum || isStoredProfile) return refusal;
        if (faults_.notStored.contains(Setting::profiles)) return std::nullopt;
        const Bytes actionKey = keyOf(actions, Bytes{inEffect, 0x00});
        auto isAction = [&actionKey](const Bytes& key) {
            return key[0] == actionKey[0] && key[1] == actionKey[1];
        };
        std::map<Bytes, Bytes> copies;
        for (const auto& [key, value] : values_) {
            if (!isPerStore(key) || key[2] != inEffect || isAction(key)) continue;
            Bytes copyKey = key;
            Bytes copy = value;
            copyKey[2] = copy[0] = profile;
            copies.emplace(std::move(copyKey), std::move(copy));
        }
        const auto given = model_.created.find(profile);
        for (const auto& [id, action] :
             given == model_.created.end() ? model_.buttons : given->second) {
            Bytes value{profile, id, 0x00};
            const Bytes block = action.block();
            value.insert(value.end(), block.begin(), block.end());
            copies.emplace(keyOf(actions, value), std::move(value));
        }
        for (auto& [key, value] : copies)
            values_[key] = std::move(value);
        storedProfiles_.insert(profile);
        return std::nullopt;
    }
    const auto& active = values_.at(keyOf(Setting::activeProfile, {}));
    if (!isStoredProfile || active[0] == profile) return refusal;
    if (faults_.notStored.contains(Setting::profiles)) return std::nullopt;
    storedProfiles_.erase(profile);
    std::erase_if(values_, [profile](const auto& entry) {
        return isPerStore(entry.first) && entry.first[2] == profile;
    });
    return std::nullopt;
}

bool RazerEmulator::runsActiveProfile() const {
    std::lock_guard guard(lock_);
    const std::uint8_t profile = values_.at(keyOf(Setting::activeProfile, {}))[0];
    // The same value with the store byte (the first) left out; a value only one has differs.
    const auto same = [this](const Bytes& inEffect, const Bytes& held) {
        const auto a = values_.find(inEffect);
        const auto b = values_.find(held);
        if (a == values_.end() || b == values_.end()) return a == b;
        return std::equal(a->second.begin() + 1, a->second.end(), b->second.begin() + 1,
                          b->second.end());
    };
    if (!model_.isKeyboard)
        for (const auto& [id, action] : model_.buttons)
            if (!same(keyOf(Setting::buttons, Bytes{inEffect, id}),
                      keyOf(Setting::buttons, Bytes{profile, id})))
                return false;
    return same(keyOf(Setting::pollingSlot, Bytes{inEffect}),
                keyOf(Setting::pollingSlot, Bytes{profile}));
}

void RazerEmulator::activate(std::uint8_t profile) {
    std::map<Bytes, Bytes> copies;
    for (const auto& [key, value] : values_) {
        if (!isPerStore(key) || key[2] != profile) continue;
        Bytes copyKey = key;
        Bytes copy = value;
        copyKey[2] = copy[0] = inEffect;
        copies.emplace(std::move(copyKey), std::move(copy));
    }
    for (auto& [key, value] : copies)
        values_[key] = std::move(value);
    const Bytes slot{profile};
    if (const auto rate = values_.find(keyOf(Setting::pollingSlot, slot)); rate != values_.end())
        values_[keyOf(Setting::pollingSlot, Bytes{inEffect})] = Bytes{inEffect, rate->second[1]};
}

void RazerEmulator::switchProfile(std::optional<std::uint8_t> to) {
    if (!model_.commands.contains({0x05, 0x04})) return;  // a device without profiles
    const auto active = values_.find(keyOf(Setting::activeProfile, {}));
    if (active == values_.end() || storedProfiles_.empty()) return;
    if (!to) {
        const auto after = storedProfiles_.upper_bound(active->second[0]);
        to = after == storedProfiles_.end() ? *storedProfiles_.begin() : *after;
    }
    if (!storedProfiles_.contains(*to)) return;
    active->second = Bytes{*to};
    activate(*to);
}

}  // namespace cobaltine::razer
