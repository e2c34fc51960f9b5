#pragma once
// LightGroups: lighting zones over a device's individually numbered LED units. Each tabled unit
// is a zone of its own; untabled units join the unit tabled as `general`, or, when there is none,
// a zone `whole` put first. Drivers offer the zones and turn a zone list back into units.
#include <map>
#include <optional>
#include <vector>

#include "peripherals/device/LightZone.h"

namespace cobaltine {

class LightGroups {
  public:
    struct Group {
        LightZone zone;
        std::vector<int> units;  // ascending

        friend bool operator==(const Group&, const Group&) = default;
    };

    // The zone of every untabled unit when no unit is tabled as `general`.
    [[nodiscard]] static LightZone whole() { return LightZone(-1, LightZone::Place::general); }

    // `tabled` gives some units a place (or explicitly none); units not in it are untabled.
    LightGroups(const std::vector<int>& units,
                const std::map<int, std::optional<LightZone::Place>>& tabled);

    [[nodiscard]] const std::vector<Group>& groups() const { return groups_; }
    [[nodiscard]] std::vector<LightZone> zones() const;
    // The units of the zones, zone by zone in the order asked; none when a zone has no group.
    [[nodiscard]] std::optional<std::vector<int>> units(const std::vector<LightZone>& zones) const;

    // The value all the group's units share (a unit without an entry has no value); none when
    // they differ, or when the group has no units.
    template <class Map>
    [[nodiscard]] static std::optional<typename Map::mapped_type> shared(const Map& values,
                                                                         const Group& group);

    friend bool operator==(const LightGroups&, const LightGroups&) = default;

  private:
    std::vector<Group> groups_;
};

template <class Map>
std::optional<typename Map::mapped_type> LightGroups::shared(const Map& values,
                                                             const Group& group) {
    using Value = typename Map::mapped_type;
    const auto valueOf = [&](int unit) -> std::optional<Value> {
        const auto it = values.find(unit);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
    if (group.units.empty()) return std::nullopt;
    const std::optional<Value> first = valueOf(group.units.front());
    for (const int unit : group.units)
        if (!(valueOf(unit) == first)) return std::nullopt;
    return first;
}

}  // namespace cobaltine
