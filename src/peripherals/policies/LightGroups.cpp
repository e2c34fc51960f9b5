/*
 * Builds the groups once in the constructor, in ascending unit order after a possible `whole`
 * group, and then answers zone and unit queries from that list alone.
 */
#include "peripherals/policies/LightGroups.h"

#include <algorithm>
#include <set>

namespace cobaltine {

LightGroups::LightGroups(const std::vector<int>& units,
                         const std::map<int, std::optional<LightZone::Place>>& tabled) {
    // The set sorts the units and drops duplicates, which keeps every group's list ascending.
    const std::set<int> distinct(units.begin(), units.end());
    std::vector<int> untabled;
    std::optional<int> general;
    for (const int unit : distinct) {
        const auto entry = tabled.find(unit);
        if (entry == tabled.end())
            untabled.push_back(unit);
        else if (!general && entry->second == LightZone::Place::general)
            general = unit;
    }
    if (!general && !untabled.empty()) groups_.push_back(Group{whole(), untabled});
    for (const int unit : distinct) {
        const auto entry = tabled.find(unit);
        if (entry == tabled.end()) continue;
        // Only the lowest unit tabled as `general` takes in the untabled ones; a further one stays
        // alone. Units 3, 1, 2 with 2 tabled as `general` give a single group of 1, 2, 3.
        if (unit == general) {
            std::vector<int> members = untabled;
            members.insert(std::upper_bound(members.begin(), members.end(), unit), unit);
            groups_.push_back(Group{LightZone(unit, LightZone::Place::general), members});
        } else {
            groups_.push_back(Group{LightZone(unit, entry->second), {unit}});
        }
    }
}

std::vector<LightZone> LightGroups::zones() const {
    std::vector<LightZone> result;
    result.reserve(groups_.size());
    for (const Group& group : groups_)
        result.push_back(group.zone);
    return result;
}

// One unknown zone voids the whole request, an empty request gives an empty list, and a zone asked
// twice yields its units twice.
std::optional<std::vector<int>> LightGroups::units(const std::vector<LightZone>& zones) const {
    std::vector<int> result;
    for (const LightZone& zone : zones) {
        const auto group = std::ranges::find(groups_, zone, &Group::zone);
        if (group == groups_.end()) return std::nullopt;
        result.insert(result.end(), group->units.begin(), group->units.end());
    }
    return result;
}

}  // namespace cobaltine
