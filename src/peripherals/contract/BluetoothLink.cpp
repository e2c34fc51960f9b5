/*
 * Reads a link's battery level and builds its diagnostic lines, treating an unset function as
 * nothing to report.
 */
#include "peripherals/contract/BluetoothLink.h"

#include <algorithm>

namespace cobaltine {

std::optional<int> BluetoothLink::percent() const {
    return batteryPercent ? batteryPercent() : std::nullopt;
}

std::vector<std::string> BluetoothLink::report() const {
    // A sorted copy makes the output independent of discovery order; the GATT lines keep their own
    // order.
    std::vector<std::string> sorted = services;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> lines;
    lines.reserve(sorted.size());
    for (const std::string& service : sorted)
        lines.push_back("service " + service);
    if (gatt) {
        auto more = gatt();
        lines.insert(lines.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    return lines;
}

}  // namespace cobaltine
