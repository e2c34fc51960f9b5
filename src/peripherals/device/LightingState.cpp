/*
 * Turns the zone list into display names and brightness rows. A device-wide brightness settles the
 * rows at once; otherwise the matching zones that have a brightness are picked by index, compared
 * with the first of them, and merged into one row or split into one each. Picks are kept as
 * indexes because names() returns its entries in zone order.
 */
#include "peripherals/device/LightingState.h"

#include <algorithm>

namespace cobaltine {
namespace {

// Everything but the current value: allowed values, unit, standard and boundedness.
bool sameChoices(const Adjustable& a, const Adjustable& b) {
    return a.allowed == b.allowed && a.unit == b.unit && a.standard == b.standard &&
           a.isBounded == b.isBounded;
}

}  // namespace

std::vector<ZoneName> LightingState::names() const {
    std::vector<ZoneName> result;
    result.reserve(zones.size());
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const auto& place = zones[i].zone.place;
        result.push_back(place ? ZoneName::place(*place)
                               : ZoneName::numbered(static_cast<int>(i) + 1));
    }
    return result;
}

std::vector<BrightnessRow> LightingState::brightnessRows(
    const std::optional<LightZone>& selection) const {
    // The selection is not consulted here: the single row covers every zone even when one was
    // asked for.
    if (brightness) {
        std::vector<LightZone> all;
        for (const Zone& z : zones)
            all.push_back(z.zone);
        return {BrightnessRow{std::move(all), *brightness, std::nullopt, false}};
    }

    const std::vector<ZoneName> zoneNames = names();
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < zones.size(); ++i)
        if ((!selection || zones[i].zone == *selection) && zones[i].brightness) picked.push_back(i);
    // The merge below reads picked.front(), so an empty pick has to leave first.
    if (picked.empty()) return {};

    const Adjustable& first = *zones[picked.front()].brightness;
    const bool alike = std::all_of(picked.begin(), picked.end(), [&](std::size_t i) {
        return sameChoices(*zones[i].brightness, first);
    });
    if (alike) {
        std::vector<LightZone> covered;
        bool mixed = false;
        // The merged row carries the first zone's value: 40, 40 and 70 give 40 with mixed set.
        for (std::size_t i : picked) {
            covered.push_back(zones[i].zone);
            mixed = mixed || zones[i].brightness->value != first.value;
        }
        return {BrightnessRow{std::move(covered), first, std::nullopt, mixed}};
    }

    std::vector<BrightnessRow> rows;
    for (std::size_t i : picked)
        rows.push_back(BrightnessRow{{zones[i].zone}, *zones[i].brightness, zoneNames[i], false});
    return rows;
}

}  // namespace cobaltine
