#include "logitech_device/protocol/BatteryCurve.h"

#include <array>

namespace cobaltine::logitech::BatteryCurve {

namespace {

struct CurvePoint {
    int millivolts;
    int percent;
};

// From full to empty.
constexpr std::array<CurvePoint, 13> points{{
    {4186, 100},
    {4067, 90},
    {3989, 80},
    {3922, 70},
    {3859, 60},
    {3811, 50},
    {3778, 40},
    {3751, 30},
    {3717, 20},
    {3671, 10},
    {3646, 5},
    {3579, 2},
    {3500, 0},
}};

}  // namespace

int percent(int millivolts) {
    if (millivolts > points.front().millivolts) return 100;
    if (millivolts <= points.back().millivolts) return 0;
    // The lowest point at or above the reading, and the first point from the top below it.
    std::size_t upper = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].millivolts >= millivolts) upper = i;
    const CurvePoint& high = points[upper];
    const CurvePoint& low = points[upper + 1];
    if (high.millivolts == millivolts) return high.percent;
    return low.percent + (high.percent - low.percent) * (millivolts - low.millivolts) /
                             (high.millivolts - low.millivolts);
}

}  // namespace cobaltine::logitech::BatteryCurve
