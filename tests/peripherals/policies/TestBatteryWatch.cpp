// BatteryWatch: one low-battery warning per episode, with a margin against flapping.
#include <gtest/gtest.h>

#include "peripherals/policies/BatteryWatch.h"

using namespace cobaltine;

TEST(BatteryWatch, OneWarningPerEpisode) {
    // Readings of one device, with the threshold 20, and whether each one warns.
    const struct {
        int percent;
        std::optional<bool> isCharging;
        bool warns;
    } readings[]{
        {19, false, true},         // falls low
        {22, false, false},        // within the margin: still warned
        {19, false, false},        // no second warning
        {25, false, false},        // threshold + margin ends the episode
        {19, std::nullopt, true},  // charging unknown counts as not charging
        {10, true, false},         // charging ends the episode without a warning
        {10, std::nullopt, true}, {24, false, false},
        {20, false, false},  // at the threshold is not low
        {19, false, false},
    };
    BatteryWatch watch;
    int step = 0;
    for (const auto& r : readings) {
        const auto low = watch.newlyLow({{"mouse", {r.percent, r.isCharging}}}, 20);
        EXPECT_EQ(low, r.warns ? std::vector<std::string>{"mouse"} : std::vector<std::string>{})
            << "reading " << step;
        ++step;
    }
}

TEST(BatteryWatch, DevicesWithoutAReadingKeepTheirState) {
    BatteryWatch watch;
    EXPECT_EQ(watch.newlyLow({{"b", {5, false}}, {"a", {5, false}}, {"c", {50, false}}}, 20),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(watch.newlyLow({}, 20).empty());
    EXPECT_TRUE(watch.newlyLow({{"a", {5, false}}}, 20).empty());
    EXPECT_EQ(watch.newlyLow({{"a", {5, true}}, {"b", {5, false}}, {"c", {5, false}}}, 20),
              std::vector<std::string>{"c"});
    EXPECT_EQ(watch.newlyLow({{"a", {5, false}}}, 20), std::vector<std::string>{"a"});
}
