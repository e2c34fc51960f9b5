/*
 * Vets the idle time before the effect, so a refused time fails the request whatever effect comes
 * with it.
 */
#include "peripherals/device/LightIdle.h"

#include <algorithm>

namespace cobaltine {

bool LightIdle::accepts(int seconds, std::optional<LightEffect::Kind> requested) const {
    if (!timeout.accepts(seconds)) return false;
    if (!requested) return !effect;
    return requested == effect ||
           std::find(effects.begin(), effects.end(), *requested) != effects.end();
}

}  // namespace cobaltine
