/*
 * Checks the colour of a receiver's indicator dot for a mode and its readings, and the action that
 * picking a mode for one light gives. The tests call static functions with values built on the
 * spot, so no state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include "app/cards/ReceiverCardModel.h"

namespace cobaltine {
namespace {

using Color = ReceiverCardModel::DotColor;

TEST(ReceiverCard, BatteryDotByPercent) {
    // Both sides of each threshold are listed: 76 is green and 75 yellow, 51 yellow and 50 orange,
    // 26 orange and 25 red. A missing reading is green, not red as 0 percent is.
    const std::vector<std::pair<std::optional<int>, Color>> cases{
        {100, Color::green}, {76, Color::green},  {75, Color::yellow},
        {51, Color::yellow}, {50, Color::orange}, {26, Color::orange},
        {25, Color::red},    {0, Color::red},     {std::nullopt, Color::green},
    };
    for (const auto& [percent, color] : cases) {
        ReceiverCardModel::Readings readings;
        if (percent) readings.battery = BatteryStatus{*percent, std::nullopt};
        EXPECT_EQ(ReceiverCardModel::color(IndicatorMode::battery, readings), color)
            << percent.value_or(-1);
    }
}

TEST(ReceiverCard, PollingAndFixedDots) {
    // 250 has no colour of its own and gives the same secondary dot as a missing rate.
    const std::vector<std::pair<std::optional<int>, Color>> rates{
        {125, Color::purple},    {500, Color::blue},
        {1000, Color::green},    {2000, Color::yellow},
        {4000, Color::orange},   {8000, Color::red},
        {250, Color::secondary}, {std::nullopt, Color::secondary},
    };
    for (const auto& [hertz, color] : rates)
        EXPECT_EQ(ReceiverCardModel::color(IndicatorMode::polling, {std::nullopt, hertz}), color)
            << hertz.value_or(-1);
    EXPECT_EQ(ReceiverCardModel::color(IndicatorMode::off, {}), Color::none);
    EXPECT_EQ(ReceiverCardModel::color(IndicatorMode::connection, {}), Color::green);
    EXPECT_EQ(ReceiverCardModel::color(IndicatorMode::dpi, {}), Color::secondary);
}

TEST(ReceiverCard, ChoosingOneLightSendsAllModes) {
    const IndicatorState state{{IndicatorMode::battery, IndicatorMode::polling, IndicatorMode::dpi},
                               {IndicatorMode::off, IndicatorMode::battery}};
    // Index 1 holds polling and becomes off, while battery and dpi go along unchanged.
    EXPECT_EQ(ReceiverCardModel::choose(state, 1, IndicatorMode::off),
              StoreAction(StoreAction::SetIndicators{
                  {IndicatorMode::battery, IndicatorMode::off, IndicatorMode::dpi}}));
}

}  // namespace
}  // namespace cobaltine
