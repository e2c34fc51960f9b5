#include "peripherals/policies/Keeping.h"

#include <algorithm>

namespace cobaltine::Keeping {

double wait(int afterSilences) {
    const int n = std::max(afterSilences, 1);
    // From n = 4 on the doubling reaches the cap; stop before a shift could overflow.
    if (n >= 4) return longestWait;
    return std::min(30.0 * static_cast<double>(1 << (n - 1)), longestWait);
}

}  // namespace cobaltine::Keeping
