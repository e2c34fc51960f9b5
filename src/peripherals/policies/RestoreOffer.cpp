/*
 * Allows a restore exactly when the journal state holds Journal::None; the device overload fetches
 * that state first, then asks the other.
 */
#include "peripherals/policies/RestoreOffer.h"

#include <variant>

namespace cobaltine {

bool allowsRestore(const Journal::State& journal) {
    return std::holds_alternative<Journal::None>(journal);
}

Result<bool> allowsRestore(JournaledDevice& device) {
    const auto journal = device.journalState();
    if (!journal) return fail(journal.error());
    return allowsRestore(*journal);
}

}  // namespace cobaltine
