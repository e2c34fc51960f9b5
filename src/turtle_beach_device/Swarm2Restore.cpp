// Whether the Swarm II mouse's restore would put a table back: the restore is offered only then,
// so over either path exactly when that path's restore changes something, and not while this
// path's or the other path's journal is pending, which refuses it.
#include "peripherals/policies/RestoreOffer.h"
#include "turtle_beach_device/Swarm2Mouse.h"

namespace cobaltine::turtlebeach {

Result<bool> Swarm2Mouse::canRestore() {
    const auto held = holdMemory();
    if (otherJournal()) return false;
    if (const auto allowed = allowsRestore(*this); !allowed || !*allowed) return allowed;
    const auto steps = restoreSteps();
    // A kept original that is no table of this mouse: the restore would be refused.
    if (!steps && steps.error() == PeripheralError::invalidValue) return false;
    if (!steps) return fail(steps.error());
    return *steps && !(*steps)->empty();
}

}  // namespace cobaltine::turtlebeach
