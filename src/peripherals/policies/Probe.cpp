/*
 * Turns a failure count into a retry delay, and a write's error into a probe outcome.
 */
#include "peripherals/policies/Probe.h"

#include <algorithm>

namespace cobaltine::Probe {

double wait(int afterFailures) {
    const int n = std::max(afterFailures, 1);
    // From n = 8 on the doubling passes the cap; stop before the shift could overflow.
    if (n >= 8) return 3600;
    // For n = 3 this is 30 × 4 = 120 seconds; n = 7 gives 1920, still under the cap.
    return std::min(30.0 * static_cast<double>(1 << (n - 1)), 3600.0);
}

// Never gives `sideEffect` or `unrestored`, as an error alone cannot show what happened to other
// settings.
Outcome outcome(std::optional<PeripheralError> error) {
    if (!error) return Outcome::editable;
    switch (*error) {
        case PeripheralError::failure:
        case PeripheralError::unverified:
            return Outcome::rejected;
        case PeripheralError::notSupported:
        case PeripheralError::invalidValue:
            return Outcome::unprobed;
        case PeripheralError::timeout:
            return Outcome::silent;
        case PeripheralError::damaged:
            return Outcome::damaged;
        case PeripheralError::transport:
        case PeripheralError::invalidResponse:
        case PeripheralError::stale:
        case PeripheralError::busy:
        case PeripheralError::cancelled:
        case PeripheralError::hostControlled:
        case PeripheralError::asleep:
            return Outcome::unknown;
    }
    // Reached only by a value that no case lists.
    return Outcome::unknown;
}

}  // namespace cobaltine::Probe
