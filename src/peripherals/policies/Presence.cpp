/*
 * Matches two remembered devices: once both have serials, a mismatch is final even if their models
 * agree.
 */
#include "peripherals/policies/Presence.h"

namespace cobaltine::Presence {

bool Trace::isSame(const Trace& other) const {
    if (unit && unit->serial && other.unit && other.unit->serial)
        return unit->isSameUnit(*other.unit);
    return model && other.model && vendor == other.vendor && *model == *other.model;
}

}  // namespace cobaltine::Presence
