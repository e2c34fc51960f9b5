/*
 * Builds the list of speed choices for an effect.
 */
#include "peripherals/device/EffectSpeed.h"

namespace cobaltine {

std::vector<EffectSpeed> EffectSpeed::scale(int count, EffectPace pace) {
    if (count < 1) return {};
    // Pace matters only for three choices: a count of 2 gives numbered(1) and numbered(2) either
    // way.
    if (count == 3) {
        if (pace == EffectPace::speed) return {slow, medium, fast};
        return {short_, moderate, long_};
    }
    std::vector<EffectSpeed> speeds;
    speeds.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n)
        speeds.push_back(numbered(n));
    return speeds;
}

}  // namespace cobaltine
