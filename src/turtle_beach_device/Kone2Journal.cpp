// The Kone II's write journal: its state, recovery and setting it aside.
#include "turtle_beach_device/Kone2Mouse.h"

namespace cobaltine::turtlebeach {

Result<Journal::State> Kone2Mouse::journalState() {
    return store().state();
}

Result<Recovery> Kone2Mouse::recoverJournal() {
    // Every entry is matched to its block's step, whose soundness test the store applies to the
    // entry's bytes before any of them goes back to the mouse. The step carries the entry's new
    // bytes, so a settings block settles only when its two sides differ. A settings block rolled
    // back, or found whole on its new side, is taken again where its profile runs, so the mouse
    // runs what the block holds; another profile running stays. When the mouse will not stay on
    // the profile taken again the journal stays pending (`damaged`).
    const Result<Recovery> recovered =
        store().recover([this](const Journal::Entry& entry) -> Result<std::optional<Step>> {
            return regionStep(entry.region, entry.wanted);
        });
    emptyPass();
    return recovered;
}

Status Kone2Mouse::setJournalAside() {
    return store().setAside();
}

}  // namespace cobaltine::turtlebeach
