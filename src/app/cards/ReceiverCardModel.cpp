/*
 * Maps a light's mode and the device's readings to a dot colour, and builds the action that
 * changes one light's mode.
 */
#include "app/cards/ReceiverCardModel.h"

namespace cobaltine {

namespace {

ReceiverCardModel::DotColor batteryColor(const std::optional<BatteryStatus>& battery) {
    using enum ReceiverCardModel::DotColor;
    // Without a battery reading the dot is green, the same as for a high charge.
    if (!battery) return green;
    const int percent = battery->percent;
    // Each bound belongs to the upper band: 76 is green, 75 yellow, 50 orange and 25 red.
    if (percent >= 76) return green;
    if (percent >= 51) return yellow;
    if (percent >= 26) return orange;
    return red;
}

ReceiverCardModel::DotColor pollingColor(std::optional<int> hertz) {
    using enum ReceiverCardModel::DotColor;
    // A missing rate becomes 0, which matches no case and so ends in the secondary colour, like
    // any unlisted rate.
    switch (hertz.value_or(0)) {
        case 125:
            return purple;
        case 500:
            return blue;
        case 1000:
            return green;
        case 2000:
            return yellow;
        case 4000:
            return orange;
        case 8000:
            return red;
        default:
            return secondary;
    }
}

}  // namespace

ReceiverCardModel::DotColor ReceiverCardModel::color(IndicatorMode mode, const Readings& readings) {
    switch (mode) {
        case IndicatorMode::off:
            return DotColor::none;
        case IndicatorMode::battery:
            return batteryColor(readings.battery);
        case IndicatorMode::connection:
            return DotColor::green;
        case IndicatorMode::polling:
            return pollingColor(readings.hertz);
        case IndicatorMode::dpi:
            return DotColor::secondary;
    }
    // Reached only by a value outside the enumerators handled above.
    return DotColor::secondary;
}

StoreAction ReceiverCardModel::choose(const IndicatorState& indicators, std::size_t index,
                                      IndicatorMode mode) {
    std::vector<IndicatorMode> modes = indicators.modes;
    // An index past the last light changes nothing, yet the action is still made, with the modes
    // as they were.
    if (index < modes.size()) modes[index] = mode;
    return StoreAction::SetIndicators{std::move(modes)};
}

}  // namespace cobaltine
