/*
 * Turns a sensor's flat DPI list into range segments in one pass, holding a step marker back until
 * the value that closes its segment arrives.
 */
#include "logitech_device/protocol/DPIList.h"

#include <algorithm>

namespace cobaltine::logitech::DPIList {

std::optional<DPIRange> range(const std::vector<int>& list) {
    const auto end = std::find(list.begin(), list.end(), 0);
    if (end == list.begin()) return std::nullopt;
    const int minimum = list.front();
    if (minimum >= stepMark) return std::nullopt;

    std::vector<DPIRange::Segment> segments;
    int previous = minimum;
    std::optional<int> pending;
    for (auto it = list.begin() + 1; it != end; ++it) {
        if (*it > stepMark) {
            pending = *it - stepMark;
            continue;
        }
        // For 400, 0xE032, 1600 the marker gives step 50, so the segment runs from 400 to 1600 by
        // 50.
        segments.push_back({.maximum = *it, .step = pending.value_or(*it - previous)});
        previous = *it;
        pending.reset();
    }
    return DPIRange::make(minimum, std::move(segments));
}

}  // namespace cobaltine::logitech::DPIList
