/*
 * Checks two conversions without a device, each through a table of inputs and expected results: a
 * list of DPI values and step markers into a range of segments, and a battery voltage into a
 * percentage.
 */
#include <gtest/gtest.h>

#include "logitech_device/protocol/BatteryCurve.h"
#include "logitech_device/protocol/DPIList.h"

namespace cobaltine::logitech {
namespace {

// A number above 0xE000 gives the step to the next value, so 0xE000 + 50 means 50. Without a
// marker the step is the gap between neighbours: 400, 800, 1600 gives steps of 400 and 800.
TEST(DPIList, ReadsRangesFromTheListsExamples) {
    using S = DPIRange::Segment;
    struct Case {
        const char* what;
        std::vector<int> list;
        std::optional<DPIRange> range;
    };
    const std::vector<Case> cases{
        {"empty", {}, std::nullopt},
        {"only the terminator", {0}, std::nullopt},
        {"a first value that is a marker", {0xE000}, std::nullopt},
        {"one value: no segment", {200}, std::nullopt},
        {"discrete values", {400, 800, 1600}, DPIRange::make(400, {S{800, 400}, S{1600, 800}})},
        {"a marked step", {100, 0xE000 + 50, 25600}, DPIRange::make(100, {S{25600, 50}})},
        {"values after the terminator ignored", {200, 0xE000 + 100, 3200, 0, 900},
         DPIRange::make(200, {S{3200, 100}})},
        {"a later marker replaces an earlier one", {100, 0xE000 + 10, 0xE000 + 50, 1100},
         DPIRange::make(100, {S{1100, 50}})},
        {"a marker at the end ignored", {100, 0xE000 + 50, 1100, 0xE000 + 20},
         DPIRange::make(100, {S{1100, 50}})},
        {"0xE000 itself is a value", {100, 0xE000}, DPIRange::make(100, {S{0xE000, 0xE000 - 100}})},
        {"falling values", {800, 400}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DPIList::range(c.list), c.range) << c.what;
}

// Voltages beyond either end are held at 100 or 0, even a negative one. The curve isn't one
// straight line: 4186 to 4100 loses 8 percent over 86 mV, 3811 to 3800 loses 4 over 11.
TEST(BatteryCurve, InterpolatesBetweenItsPoints) {
    const std::vector<std::pair<int, int>> cases{
        {4300, 100}, {4187, 100}, {4186, 100}, {3811, 50}, {3800, 46},
        {3501, 0},   {3500, 0},   {3400, 0},   {-5, 0},    {4100, 92}};
    for (const auto& [millivolts, percent] : cases)
        EXPECT_EQ(BatteryCurve::percent(millivolts), percent) << millivolts;
}

}  // namespace
}  // namespace cobaltine::logitech
