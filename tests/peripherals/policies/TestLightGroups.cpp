// LightGroups: zones over numbered LED units, and a zone list turned back into units.
#include <gtest/gtest.h>

#include <map>

#include "peripherals/device/LightEffect.h"
#include "peripherals/policies/LightGroups.h"

using namespace cobaltine;

namespace {
using Place = LightZone::Place;
}  // namespace

// Each tabled unit leads a zone, and untabled units join the general one. With units {4, 2, 2, 5,
// 0}, both 2 and 4 are general: 5 joins 2, the lower number, although 4 comes first in the list.
// Groups come out by unit number, and a table entry whose unit isn't present makes none.
TEST(LightGroups, GroupsFromTabledUnits) {
    using Group = LightGroups::Group;
    const struct {
        std::vector<int> units;
        std::map<int, std::optional<Place>> tabled;
        std::vector<Group> groups;
    } cases[]{
        // Untabled 3 joins the general unit 1.
        {{3, 1, 2},
         {{1, Place::general}, {2, Place::logo}},
         {{LightZone(1, Place::general), {1, 3}}, {LightZone(2, Place::logo), {2}}}},
        // No general unit: the untabled units form the whole zone, first.
        {{1, 2},
         {{2, Place::wheel}},
         {{LightGroups::whole(), {1}}, {LightZone(2, Place::wheel), {2}}}},
        // Tabled without a place; a second general unit is a zone of its own; duplicates count
        // once.
        {{4, 2, 2, 5, 0},
         {{0, std::nullopt}, {2, Place::general}, {4, Place::general}},
         {{LightZone(0), {0}},
          {LightZone(2, Place::general), {2, 5}},
          {LightZone(4, Place::general), {4}}}},
        {{7, 8}, {}, {{LightGroups::whole(), {7, 8}}}},
        {{}, {{1, Place::general}}, {}},
    };
    for (const auto& c : cases) {
        const LightGroups groups(c.units, c.tabled);
        EXPECT_EQ(groups.groups(), c.groups) << c.units.size() << " units";
    }
}

TEST(LightGroups, UnitsOfZones) {
    const LightGroups groups({1, 2, 3}, {{1, Place::general}, {2, Place::logo}});
    EXPECT_EQ(groups.zones(),
              (std::vector{LightZone(1, Place::general), LightZone(2, Place::logo)}));
    // Units follow the order of the zones asked for, and the general zone brings its untabled unit
    // 3 along: 2, then 1 and 3.
    EXPECT_EQ(groups.units({LightZone(2, Place::logo), LightZone(1, Place::general)}),
              (std::vector<int>{2, 1, 3}));
    // No zones is a valid request for no units, unlike the unknown zones below, which give no list
    // at all.
    EXPECT_EQ(groups.units({}), std::vector<int>{});
    // A zone must match in number and place: unit 2 exists, but as the logo.
    EXPECT_EQ(groups.units({LightZone(2, Place::wheel)}), std::nullopt);
    EXPECT_EQ(groups.units({LightZone(2)}), std::nullopt);
    // One unknown zone refuses the whole list, so a caller can't write to part of it unnoticed.
    EXPECT_EQ(groups.units({LightZone(1, Place::general), LightZone(9)}), std::nullopt);
}

TEST(LightGroups, SharedValueOfAGroup) {
    const LightEffect red(LightEffect::Kind::fixed, {RGB{255, 0, 0}});
    const LightEffect blue(LightEffect::Kind::fixed, {RGB{0, 0, 255}});
    const LightGroups::Group group{LightZone(1, Place::general), {1, 3}};
    EXPECT_EQ(LightGroups::shared(std::map<int, LightEffect>{{1, red}, {3, red}}, group), red);
    EXPECT_EQ(LightGroups::shared(std::map<int, LightEffect>{{1, red}, {3, blue}}, group),
              std::nullopt);
    // Unit 3 has no value, so red can't be claimed for the group.
    EXPECT_EQ(LightGroups::shared(std::map<int, LightEffect>{{1, red}}, group), std::nullopt);
    EXPECT_EQ(LightGroups::shared(std::map<int, LightEffect>{}, group), std::nullopt);
    // A group without units has no shared value, even when the map holds some.
    EXPECT_EQ(LightGroups::shared(std::map<int, int>{{1, 5}}, LightGroups::Group{LightZone(1), {}}),
              std::nullopt);
}
