/*
 * Reduces battery readings to the texts and flags of an Icon. Devices without a reading drop out
 * first, so readings, not devices, decide between title and levels.
 */
#include "app/kit/Icon.h"

#include <algorithm>

namespace cobaltine {

Icon Icon::of(std::span<const std::optional<BatteryStatus>> batteries, bool showsPercent,
              bool isDark, const std::function<QString(int percent)>& percentText) {
    std::vector<BatteryStatus> readings;
    for (const auto& battery : batteries)
        if (battery) readings.push_back(*battery);
    // An unknown charging state counts as not charging.
    const auto charging = [](const BatteryStatus& b) { return b.isCharging.value_or(false); };

    std::vector<QString> percents;
    if (showsPercent)
        for (const BatteryStatus& b : readings)
            percents.push_back(percentText(b.percent));

    Icon icon;
    icon.isDark = isDark;
    if (percents.size() >= 2)
        for (std::size_t i = 0; i < readings.size(); ++i)
            icon.levels.push_back(charging(readings[i]) ? chargingMark + percents[i] : percents[i]);
    // Levels carry their own charging marks, so the wheel is used only without them: one reading,
    // or percents switched off.
    icon.isCharging = icon.levels.empty() && std::ranges::any_of(readings, charging);
    if (percents.size() == 1) icon.title = QStringLiteral(" ") + percents.front();
    return icon;
}

}  // namespace cobaltine
