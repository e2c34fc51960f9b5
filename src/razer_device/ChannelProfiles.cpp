// The channel's onboard profiles: the active profile, the cached list of stored profiles, and
// activating, creating and deleting a profile. Creating and deleting write the profile's region
// through the journaled write protocol, so the original state can be restored.
#include <algorithm>

#include "razer_device/ButtonLimits.h"
#include "razer_device/Channel.h"
#include "razer_protocol/ButtonCommands.h"
#include "razer_protocol/GeneralCommands.h"

namespace cobaltine::razer {

namespace {

bool contains(const std::vector<std::uint8_t>& ids, int profile) {
    return std::ranges::find(ids, profile) != ids.end();
}

}  // namespace

Result<std::optional<std::uint8_t>> Channel::activeProfile() {
    return probeActiveProfile();
}

void Channel::beginPass() {
    storedIDs_.reset();
}

void Channel::endPass() {}

Result<std::optional<std::vector<std::uint8_t>>> Channel::storedProfiles() {
    if (storedIDs_) return storedIDs_;
    const auto count = probe(commands::profileCount());
    if (!count) return fail(count.error());
    if (!*count) return std::optional<std::vector<std::uint8_t>>();
    auto list = send(commands::profileIDs(**count));
    if (!list) return fail(list.error());
    storedIDs_ = std::move(list->ids);
    profileMaximum_ = list->maximum;
    return storedIDs_;
}

Result<std::optional<ProfileState>> Channel::profileState() {
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    if (!*active) return std::nullopt;
    const auto stored = storedProfiles();
    if (!stored) return fail(stored.error());

    std::vector<int> ids;
    if (*stored) ids.assign((*stored)->begin(), (*stored)->end());
    std::optional<std::vector<int>> slots;
    if (profileMaximum_) {
        slots.emplace();
        for (int slot = 1; slot <= *profileMaximum_; ++slot)
            slots->push_back(slot);
    }
    return std::optional(ProfileState::derive(**active, ids, slots, storedIDs_.has_value(), true,
                                              true, std::nullopt));
}

Status Channel::checkActivation(int profile) {
    if (!isByte(profile)) return fail(PeripheralError::invalidValue);
    const auto ids = storedProfiles();
    if (!ids) return fail(ids.error());
    if (!*ids || !contains(**ids, profile)) return fail(PeripheralError::invalidValue);
    // A mouse profile without the primary click on button 1 would leave the user unable to
    // click; a device that does not offer button reads skips the check.
    if (!isKeyboard_) {
        const auto first = probe(commands::button(1, static_cast<std::uint8_t>(profile)));
        if (!first) return fail(first.error());
        if (*first && **first != primaryClick) return fail(PeripheralError::notSupported);
    }
    return ok();
}

Status Channel::activateProfile(int profile) {
    if (const Status checked = checkActivation(profile); !checked) return checked;
    return writeActivation(static_cast<std::uint8_t>(profile));
}

Status Channel::writeActivation(std::uint8_t number) {
    const Status written =
        write({commands::setActiveProfile(number)}, commands::activeProfile(), number);
    if (!written) return written;
    store_ = number;
    return ok();
}

Result<bool> Channel::isStored(std::uint8_t profile) {
    storedIDs_.reset();
    const auto ids = storedProfiles();
    if (!ids) return fail(ids.error());
    if (!*ids) return fail(PeripheralError::invalidResponse);
    return contains(**ids, profile);
}

Status Channel::store(std::uint8_t profile, bool stored, const Secured& door) {
    const Status written = door.write<bool>(
        stored, !stored, tableRegion(profile),
        [this, profile](bool value) -> Status {
            const auto sent =
                send(value ? commands::createProfile(profile) : commands::deleteProfile(profile));
            pause_(interval);
            if (!sent) return fail(sent.error());
            return ok();
        },
        [this, profile] { return isStored(profile); });
    if (!written) return written;
    storedIDs_.reset();
    // A table cached for the profile that was there before must not stand for the new content.
    tables_.erase(profile);
    return ok();
}

Status Channel::createProfile(int profile) {
    if (!isByte(profile)) return fail(PeripheralError::invalidValue);
    const auto state = profileState();
    if (!state) return fail(state.error());
    if (!*state || std::ranges::find((*state)->creatable, profile) == (*state)->creatable.end())
        return fail(PeripheralError::invalidValue);
    const auto number = static_cast<std::uint8_t>(profile);
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    // The region's original is "no profile": a profile found stored already makes this fail.
    const auto door = memory->vacant(tableRegion(number), [this, number]() -> Result<Bytes> {
        const auto stored = isStored(number);
        if (!stored) return fail(stored.error());
        return *stored ? Bytes{number} : Bytes{};
    });
    if (!door) return fail(door.error());
    if (const Status created = store(number, true, *door); !created) return created;
    if (isKeyboard_) return ok();

    // A new mouse profile that nobody could click in is removed again.
    const auto table = buttonTable(number);
    if (!table) return fail(table.error());
    if (*table && std::ranges::any_of((*table)->entries(), [](const ButtonEntry& entry) {
            return entry.action == primaryClick;
        }))
        return ok();
    if (const Status removed = store(number, false, *door); !removed) return removed;
    return fail(PeripheralError::unverified);
}

Status Channel::deleteProfile(int profile) {
    if (!isByte(profile)) return fail(PeripheralError::invalidValue);
    const auto ids = storedProfiles();
    if (!ids) return fail(ids.error());
    if (!*ids || !contains(**ids, profile)) return fail(PeripheralError::invalidValue);
    const auto number = static_cast<std::uint8_t>(profile);
    const auto active = send(commands::activeProfile());
    if (!active) return fail(active.error());
    if (*active == number) return fail(PeripheralError::invalidValue);
    const auto table = buttonTable(number);
    if (!table) return fail(table.error());
    if (!*table) return fail(PeripheralError::invalidResponse);
    // Keeps the profile's table as the region's original before the profile goes.
    const auto door = this->door(**table);
    if (!door) return fail(door.error());
    return store(number, false, *door);
}

}  // namespace cobaltine::razer
