// The profile management of CorsairPeripheral: switching the active profile, adding a copy of the
// active profile after the last one and removing the last one. Creation and deletion are file
// edits committed as one journaled transaction; switching is a property write.
#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

namespace corsairprofiles {

// The list change that makes the profile list name `files`, its head kept.
CorsairPeripheral::Change listChange(const CorsairPeripheral::Namer& names, ByteView list,
                                     const std::vector<std::uint16_t>& files) {
    return CorsairPeripheral::Change{.id = BragiProfile::listFile,
                                     .region = names(BragiProfile::listFile),
                                     .wanted = BragiProfile::profileList(list, files),
                                     .kind = BragiProfile::Kind::list,
                                     .isNew = false,
                                     .restores = false,
                                     .releasing = CorsairPeripheral::Change::Release::reference()};
}

// The device's list as read now; `stale` when it no longer names the profiles the edit was
// planned from (the device changed it on its own), `failure` when it names none.
Result<Bytes> unchangedList(const BragiProfile& stored, BragiLink::Files& files) {
    auto list = files.read(BragiProfile::listFile);
    if (!list) return list;
    const auto listed = BragiProfile::profileFiles(*list);
    if (listed.empty()) return fail(PeripheralError::failure);
    if (listed != stored.files) return fail(PeripheralError::stale);
    return list;
}

// Plans the changes of a creation or deletion from the device's list as read now.
using ProfileEdit = std::function<Result<std::vector<CorsairPeripheral::Change>>(
    const CorsairPeripheral::Copies&, const Bytes&, CorsairPeripheral::Tree&, BragiLink::Files&)>;

// The frame of a creation (isStored false) or deletion of `profile`: admits it, drops the cached
// profile, then plans and commits the changes inside one file transaction.
Status editProfiles(CorsairPeripheral& device, int profile, bool isStored,
                    const ProfileEdit& plan) {
    auto managing = device.managed(profile, isStored);
    if (!managing) return fail(managing.error());
    const CorsairPeripheral::Copies unit = std::move(*managing);
    device.forget();
    auto edited = device.link().files<bool>([&](BragiLink::Files& files) -> Result<bool> {
        CorsairPeripheral::Tree edit(files);
        auto list = unchangedList(unit.stored, files);
        if (!list) return fail(list.error());
        auto changes = plan(unit, *list, edit, files);
        if (!changes) return fail(changes.error());
        // The edit leaves the profile in use where it is; its journal says which that is, so a
        // recovery that takes away a profile the user picked on the device meanwhile (the one
        // being created) can leave the device on it again.
        if (unit.stored.index < 0 || unit.stored.index > 0xFF)
            return fail(PeripheralError::invalidValue);
        if (auto committed = CorsairPeripheral::commit(
                *changes, edit, unit.originals, files, PersistentStore::Bound::bounded,
                Bytes{static_cast<std::uint8_t>(unit.stored.index)});
            !committed)
            return fail(committed.error());
        return true;
    });
    if (!edited) return fail(edited.error());
    return ok();
}

}  // namespace corsairprofiles

Result<CorsairPeripheral::Copies> CorsairPeripheral::managed(int profile, bool isStored) {
    auto copied = copies();
    if (!copied) return fail(copied.error());
    if (!*copied) return fail(PeripheralError::invalidValue);
    auto state = profileState();
    if (!state) return fail(state.error());
    if (!*state) return fail(PeripheralError::invalidValue);
    const std::vector<int>& offered = isStored ? (*state)->deletable : (*state)->creatable;
    if (std::find(offered.begin(), offered.end(), profile) == offered.end())
        return fail(PeripheralError::invalidValue);
    return std::move(**copied);
}

Status CorsairPeripheral::activateProfile(int profile) {
    auto state = profileState();
    if (!state) return fail(state.error());
    if (!*state) return fail(PeripheralError::invalidValue);
    const std::vector<int>& selectable = (*state)->selectable;
    if (std::find(selectable.begin(), selectable.end(), profile) == selectable.end())
        return fail(PeripheralError::invalidValue);
    if (profile == (*state)->active) return ok();
    // A profile whose left click is taken away would leave the pointer without one.
    auto clicks = keepsLeftClick(profile - 1);
    if (!clicks) return fail(clicks.error());
    if (!*clicks) return fail(PeripheralError::notSupported);
    forget();
    return apply({Bragi::Change::activeProfile(static_cast<std::uint32_t>(profile - 1))});
}

Status CorsairPeripheral::createProfile(int profile) {
    return corsairprofiles::editProfiles(
        *this, profile, false,
        [profile](const Copies& unit, const Bytes& list, Tree& edit,
                  BragiLink::Files& files) -> Result<std::vector<Change>> {
            auto source =
                files.read(unit.stored.files[static_cast<std::size_t>(unit.stored.index)]);
            if (!source) return fail(source.error());
            // Only profiles whose every part file the copy duplicates are copied.
            if (!BragiProfile::isPlain(*source)) return fail(PeripheralError::notSupported);
            const auto titled = BragiProfile::renaming(*source, fmt::format("Profile {}", profile));
            if (!titled) return fail(PeripheralError::notSupported);
            auto changes = copy(*titled, edit, files);
            if (!changes) return fail(changes.error());
            if (changes->empty()) return fail(PeripheralError::failure);
            // The new files come first: the list names the new profile once they are written.
            std::vector<std::uint16_t> listed = BragiProfile::profileFiles(list);
            listed.push_back(changes->back().id);
            changes->push_back(corsairprofiles::listChange(
                namer(unit.originals, unit.product, 0, unit.stored), list, listed));
            return changes;
        });
}

Status CorsairPeripheral::deleteProfile(int profile) {
    return corsairprofiles::editProfiles(
        *this, profile, true,
        [profile](const Copies& unit, const Bytes& list, Tree&,
                  BragiLink::Files& files) -> Result<std::vector<Change>> {
            const std::uint16_t last = unit.stored.files.back();
            const int position = profile - 1;
            const Namer names = namer(unit.originals, unit.product, position, unit.stored);
            auto lastFile = files.read(last);
            if (!lastFile) return fail(lastFile.error());
            auto parts = tree(*lastFile, files);
            if (!parts) return fail(parts.error());
            Listing gone{{last, BragiProfile::Kind::profile}};
            gone.insert(gone.end(), parts->begin(), parts->end());

            // The list is rewritten first, so the profile is unlisted before any of its files
            // goes; files another profile still uses are left by the commit.
            std::vector<std::uint16_t> listed = unit.stored.files;
            listed.pop_back();
            std::vector<Change> changes{corsairprofiles::listChange(names, list, listed)};
            for (const auto& [id, kind] : gone)
                changes.push_back(Change{.id = id,
                                         .region = names(id),
                                         .wanted = {},
                                         .kind = kind,
                                         .isNew = false,
                                         .restores = false,
                                         .releasing = Change::Release::ofProfile(position)});
            return changes;
        });
}

}  // namespace cobaltine::corsair
