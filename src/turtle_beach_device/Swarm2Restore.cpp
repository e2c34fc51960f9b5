// Whether the Swarm II mouse differs from the originals kept of its tables: the restore is
// offered only then, and not while this path's or the other path's journal is pending, which
// refuses it.
#include "peripherals/policies/RestoreOffer.h"
#include "turtle_beach_device/Swarm2Mouse.h"

namespace cobaltine::turtlebeach {

Result<bool> Swarm2Mouse::canRestore() {
    if (otherJournal()) return false;
    if (const auto allowed = allowsRestore(*this); !allowed || !*allowed) return allowed;
    const auto all = tables();
    if (!all) return fail(all.error());
    const PersistentStore store = memory();
    for (const auto& [profile, isLayer] : *all) {
        Step back = step(profile, isLayer, {});
        auto original = store.original(back.region);
        // A kept original that is no table of this mouse would be refused by the restore.
        if (!original || !back.isValid(*original)) continue;
        const auto current = back.read();
        if (!current) return fail(current.error());
        if (*current != *original) return true;
    }
    return false;
}

}  // namespace cobaltine::turtlebeach
