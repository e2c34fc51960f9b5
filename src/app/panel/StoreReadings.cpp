/*
 * Gathers plain snapshots of the device store for the notes, the notice and the input editor,
 * changing nothing in it.
 */
#include "app/panel/StoreReadings.h"

namespace cobaltine {

NotesContext notesContext(const DeviceStore& store) {
    NotesContext context;
    context.isBusy = store.isBusy();
    const auto selected = store.selected();
    // Without a selection only the busy flag is filled in and the rest keeps its defaults.
    if (!selected) return context;
    context.selected = selected->id;
    context.connection = selected->connection;
    context.exits = store.journalExits(*selected);
    context.failureKey = store.journalFailure();
    context.isJournalUnderWay = store.isUnderWay(selected->id, DeviceStore::journalAction);
    return context;
}

NoticeContext noticeContext(const DeviceStore& store) {
    const auto link = store.selectedLink();
    return {.notice = store.notice(),
            .canRestore = link && link->device.state.canRestore,
            .isBusy = store.isBusy(),
            .isRestoring = link && store.isUnderWay(link->device.id, DeviceStore::restoreAction)};
}

std::optional<std::uint64_t> inputsIdentity(const DeviceStore& store) {
    const auto link = store.selectedLink();
    if (!link) return std::nullopt;
    const auto& layout = link->device.state.inputs;
    // A missing layout and an inaccessible one both give no identity, just as a missing link does.
    if (!layout || !layout->isAccessible()) return std::nullopt;
    return link->candidate.id;
}

}  // namespace cobaltine
