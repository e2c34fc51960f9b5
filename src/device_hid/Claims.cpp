/*
 * Merges the driver catalogues into flat profile lists, one brand per vendor id and a set of
 * system vendors, then decides from those lists which profile owns each interface of one vendor.
 * The constructor fills these members and the const queries only read them, so the result of
 * owners varies only with its arguments and with what the permission check answers at that moment.
 * Ownership is settled in passes that fill one map, which makes the order of the loops the
 * precedence between profiles.
 */
#include "device_hid/Claims.h"

#include <algorithm>

#include "peripherals/Require.h"

namespace cobaltine {

Claims::Claims(const std::vector<DriverCatalog>& catalogs, IsGranted isGranted)
    : isGranted_(std::move(isGranted)) {
    COBALTINE_REQUIRE(isGranted_ != nullptr, "claims need a permission check");
    // Appending keeps catalogue order inside each list, and that order decides between two
    // profiles of the same kind that select the same interface.
    for (const DriverCatalog& catalog : catalogs) {
        controls_.insert(controls_.end(), catalog.controls.begin(), catalog.controls.end());
        profiles_.insert(profiles_.end(), catalog.profiles.begin(), catalog.profiles.end());
        features_.insert(features_.end(), catalog.features.begin(), catalog.features.end());
        usages_.insert(usages_.end(), catalog.usages.begin(), catalog.usages.end());
        // An earlier catalogue keeps its brand for a vendor id a later one names again.
        for (const ControlProfile& profile : catalog.controls)
            brands_.try_emplace(profile.vendorID, catalog.brand);
        for (const HIDProfile& profile : catalog.profiles)
            if (profile.vendorID) brands_.try_emplace(*profile.vendorID, catalog.brand);
        for (const FeatureProfile& profile : catalog.features)
            brands_.try_emplace(profile.vendorID, catalog.brand);
        if (catalog.system)
            system_.insert(catalog.system->vendorIDs.begin(), catalog.system->vendorIDs.end());
    }
}

std::vector<int> Claims::vendorIDs() const {
    std::vector<int> ids;
    for (const auto& [id, brand] : brands_)
        if (!system_.contains(id)) ids.push_back(id);
    return ids;
}

// A vendor that has a brand and is also a system vendor appears once here and not at all in
// vendorIDs. With brands for 5 and 9 and system vendor 9, vendorIDs gives 5 and this gives 5 and
// 9.
std::vector<int> Claims::boundVendorIDs() const {
    std::set<int> ids = system_;
    for (const auto& [id, brand] : brands_)
        ids.insert(id);
    return {ids.begin(), ids.end()};
}

std::vector<HIDUsage> Claims::genericUsages() const {
    std::vector<HIDUsage> found;
    // A generic profile that names only a usage page adds nothing here, and a usage named by two
    // profiles is listed twice.
    for (const HIDProfile& profile : profiles_)
        if (!profile.vendorID && profile.usage)
            found.push_back({profile.usagePage, *profile.usage});
    for (const UsageProfile& profile : usages_)
        found.push_back(profile.usage);
    return found;
}

std::optional<std::string> Claims::brand(int vendorID) const {
    const auto found = brands_.find(vendorID);
    if (found == brands_.end()) return std::nullopt;
    return found->second;
}

Claims::Owners Claims::owners(const std::vector<SeenInterface>& seen, int vendorID,
                              const IsComplete& isComplete) const {
    Owners owners;
    // The first claim wins: a key that has an owner keeps it.
    const auto assign = [&](int key, const std::string& id) { owners.try_emplace(key, id); };

    for (const ControlProfile& profile : controls_) {
        if (profile.vendorID != vendorID) continue;
        for (const ChosenInterface& choice : chosen(profile, seen, isComplete))
            assign(choice.key, profile.id);
    }
    for (const HIDProfile& profile : profiles_) {
        if (profile.vendorID != vendorID) continue;
        for (const SeenInterface& s : seen) {
            if (!selects(profile, s)) continue;
            // A refused permission leaves the interface unowned, so a later profile can still take
            // it. The check is made on each call, so a grant takes effect the next time owners
            // runs.
            const auto needed = permission(profile, s);
            if (!needed || isGranted_(*needed)) assign(s.key, profile.id);
        }
    }
    for (const FeatureProfile& profile : features_) {
        if (profile.vendorID != vendorID) continue;
        for (const SeenInterface& s : seen)
            if (selects(profile, s)) assign(s.key, profile.id);
    }
    if (system_.contains(vendorID)) return owners;

    // Once a vendor profile owns an interface of a device, generic profiles leave the whole
    // device alone. Location 0 is no device in particular, so it shields nothing; and a device
    // still being listed waits until all its interfaces are known.
    std::set<std::int64_t> ownedLocations;
    // If keys 1 and 2 share location 7 and only key 1 has an owner, 7 is recorded and key 2 is
    // kept from the generic passes too.
    for (const SeenInterface& s : seen)
        if (owners.contains(s.key) && s.location != 0) ownedLocations.insert(s.location);
    std::vector<const SeenInterface*> free;
    for (const SeenInterface& s : seen)
        if (!ownedLocations.contains(s.location) && isComplete(s.location)) free.push_back(&s);

    for (const HIDProfile& profile : profiles_) {
        if (profile.vendorID) continue;
        for (const SeenInterface* s : free)
            if (selects(profile, *s)) assign(s->key, profile.id);
    }
    // Usage profiles come last and get only what the generic report profiles left.
    for (const UsageProfile& profile : usages_)
        for (const SeenInterface* s : free)
            if (selects(profile, *s)) assign(s->key, profile.id);
    return owners;
}

}  // namespace cobaltine
