// The onboard profiles of a Logitech mouse: the user profile sectors listed in the directory,
// which one is active, activating, creating and deleting one, and the settings a profile keeps.
#include <algorithm>

#include "logitech_device/LogitechMouse.h"
#include "peripherals/Collections.h"

namespace cobaltine::logitech {

namespace {

constexpr std::uint8_t activateProfileFunction = 3;

}  // namespace

Bytes LogitechMouse::userSector(int profile) {
    return Bytes{0x00, static_cast<std::uint8_t>(profile)};
}

Result<std::vector<int>> LogitechMouse::enabledProfiles() {
    if (enabled_) return *enabled_;
    const auto parsed = readDirectory();
    if (!parsed) return fail(parsed.error());
    std::vector<int> list = *parsed ? (*parsed)->enabled() : std::vector<int>();
    // An empty answer is asked again next time.
    if (!list.empty()) enabled_ = list;
    return list;
}

Result<std::optional<OnboardProfile::Directory>> LogitechMouse::readDirectory() {
    if (!userProfiles_) return std::optional<OnboardProfile::Directory>();
    const auto bytes = sector(directory);
    if (!bytes) return fail(bytes.error());
    if (!*bytes) return std::optional<OnboardProfile::Directory>();
    return OnboardProfile::Directory::make(**bytes, *userProfiles_);
}

Result<std::optional<ProfileState>> LogitechMouse::profileState() {
    const auto address = activeSector();
    if (!address) return fail(address.error());
    if (!*address) return std::optional<ProfileState>();
    const int active = (**address)[1];
    const auto enabled = enabledProfiles();
    if (!enabled) return fail(enabled.error());
    if (!contains(*enabled, active)) {
        // The directory and the device disagree; the next call reads the directory again.
        enabled_.reset();
        return std::optional<ProfileState>();
    }
    std::vector<int> slots;
    for (int n = 1; n <= std::max(userProfiles_.value_or(active), active); ++n)
        slots.push_back(n);
    if (!spare_) {
        std::vector<int> found;
        for (const int n : slots) {
            if (contains(*enabled, n)) continue;
            const auto bytes = sector(userSector(n));
            if (!bytes) return fail(bytes.error());
            if (*bytes && isUsable(userSector(n), **bytes)) found.push_back(n);
        }
        spare_ = std::move(found);
    }
    ProfileState state;
    state.active = active;
    state.stored = *enabled;
    state.slots = slots;
    state.selectable = *enabled;
    for (const int n : slots)
        if (!contains(*enabled, n)) state.creatable.push_back(n);
    for (const int n : *enabled)
        if (n != active) state.deletable.push_back(n);
    state.confirmsActivation = true;
    state.standard = std::nullopt;
    state.isLimitKnown = true;
    return std::optional(std::move(state));
}

Status LogitechMouse::activateProfile(int profile) {
    profile_.reset();
    enabled_.reset();
    const auto active = activeSector();
    if (!active) return fail(active.error());
    if (!*active) return fail(PeripheralError::invalidValue);
    const auto enabled = enabledProfiles();
    if (!enabled) return fail(enabled.error());
    if (!contains(*enabled, profile)) return fail(PeripheralError::invalidValue);
    const Bytes address = userSector(profile);
    const auto bytes = sector(address);
    if (!bytes) return fail(bytes.error());
    // No profile whose first button is not the left click is ever run.
    if (!*bytes || !isUsable(address, **bytes)) return fail(PeripheralError::notSupported);
    // The profile this activation runs is not the user's pick on the mouse.
    lastSector_ = address;
    const auto activated = ask(Feature::onboardProfiles, activateProfileFunction, address, 1);
    if (!activated) return fail(activated.error());
    const auto now = activeSector();
    if (!now) return fail(now.error());
    if (*now != address) return fail(PeripheralError::unverified);
    return ok();
}

Status LogitechMouse::createProfile(int profile) {
    // The disabled sectors that hold a usable profile are read again too: another program may
    // have rewritten one since the last reading, and a sector that no longer holds one would be
    // enabled as it is.
    profile_.reset();
    enabled_.reset();
    spare_.reset();
    const auto state = profileState();
    if (!state) return fail(state.error());
    if (!*state || !contains((*state)->slots, profile) || contains((*state)->stored, profile) ||
        !userProfiles_)
        return fail(PeripheralError::invalidValue);
    const auto current = readDirectory();
    if (!current) return fail(current.error());
    if (!*current) return fail(PeripheralError::invalidValue);

    // A disabled sector that still holds a usable profile comes back as it is.
    if (!spare_ || !contains(*spare_, profile)) {
        const auto copied = onboardProfile();
        if (!copied) return fail(copied.error());
        if (!*copied) return fail(PeripheralError::notSupported);
        const Status written =
            put((*copied)->contents.bytes(), userSector(profile), std::nullopt, true);
        if (!written) return written;
    }
    const auto next = (*current)->setting(profile, true);
    if (!next) return fail(PeripheralError::invalidValue);
    const Status replaced = replace(**current, *next);
    if (!replaced) return replaced;
    const auto after = profileState();
    if (!after) return fail(after.error());
    if (!*after || !contains((*after)->stored, profile)) return fail(PeripheralError::unverified);
    return ok();
}

Status LogitechMouse::deleteProfile(int profile) {
    profile_.reset();
    enabled_.reset();
    const auto state = profileState();
    if (!state) return fail(state.error());
    if (!*state || !contains((*state)->stored, profile) || (*state)->active == profile ||
        !userProfiles_)
        return fail(PeripheralError::invalidValue);
    const auto current = readDirectory();
    if (!current) return fail(current.error());
    if (!*current) return fail(PeripheralError::invalidValue);
    // The sector stays as it is, so creating the profile again brings it back.
    const auto next = (*current)->setting(profile, false);
    if (!next) return fail(PeripheralError::invalidValue);
    const Status replaced = replace(**current, *next);
    if (!replaced) return replaced;
    const auto after = profileState();
    if (!after) return fail(after.error());
    if (!*after || contains((*after)->stored, profile)) return fail(PeripheralError::unverified);
    return ok();
}

Result<std::set<Stored>> LogitechMouse::persistent() {
    const auto active = onboardProfile();
    if (!active) return fail(active.error());
    // In host mode the settings go to the sensor and are not kept by the mouse.
    if (!*active) return std::set<Stored>();
    return std::set<Stored>{Stored::pointer(PointerSetting::dpi),
                            Stored::pointer(PointerSetting::stageValues),
                            Stored::pointer(PointerSetting::liftOff),
                            Stored::power(PowerSetting::idle),
                            Stored::power(PowerSetting::powerOff),
                            Stored::rate,
                            Stored::inputs};
}

}  // namespace cobaltine::logitech
