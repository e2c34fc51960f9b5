/*
 * Builds a consistent picture of a device's profiles from what a driver passes in, and answers
 * questions from it. derive completes and sorts the lists once; rows and reachable then work from
 * those lists, while requireCurrent checks a write against the active profile.
 */
#include "peripherals/device/ProfileState.h"

#include "peripherals/Collections.h"

#include <algorithm>
#include <set>

namespace cobaltine {

ProfileState ProfileState::derive(int active, const std::vector<int>& stored,
                                  const std::optional<std::vector<int>>& slots, bool canCreate,
                                  bool canDelete, bool confirmsActivation,
                                  std::optional<int> standard) {
    ProfileState s;
    s.active = active;
    // The active profile is added even if the given list omits it: active 3 with stored {1, 2}
    // gives {1, 2, 3}.
    std::vector<int> withActive = stored;
    withActive.push_back(active);
    s.stored = sortedUnique(std::move(withActive));
    if (slots) {
        std::vector<int> all = s.stored;
        all.insert(all.end(), slots->begin(), slots->end());
        s.slots = sortedUnique(std::move(all));
        s.isLimitKnown = true;
    } else {
        s.slots = s.stored;
        s.isLimitKnown = false;
    }
    s.selectable = s.stored;
    // Without a slot list no free number is known, so creatable stays empty even when canCreate is
    // true.
    if (slots && canCreate)
        for (int slot : s.slots)
            if (!contains(s.stored, slot)) s.creatable.push_back(slot);
    // An empty standard differs from every number, so then only the active profile is kept from
    // deletion.
    if (canDelete)
        for (int profile : s.stored)
            if (profile != active && profile != standard) s.deletable.push_back(profile);
    s.confirmsActivation = confirmsActivation;
    s.standard = standard;
    return s;
}

std::vector<ProfileState::Row> ProfileState::rows() const {
    std::vector<Row> result;
    for (int id : slots)
        result.push_back(Row{id, standard == id, id == active, contains(selectable, id)});
    return result;
}

int ProfileState::reachable() const {
    // The set counts a number once even if it is in both lists.
    std::set<int> numbers(selectable.begin(), selectable.end());
    numbers.insert(creatable.begin(), creatable.end());
    return static_cast<int>(numbers.size());
}

Status ProfileState::requireCurrent(std::optional<int> profile) const {
    if (!profile || *profile == active) return ok();
    return fail(PeripheralError::stale);
}

}  // namespace cobaltine
