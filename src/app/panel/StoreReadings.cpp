#include "app/panel/StoreReadings.h"

namespace cobaltine {

NotesContext notesContext(const DeviceStore& store) {
    NotesContext context;
    context.isBusy = store.isBusy();
    const auto selected = store.selected();
    if (!selected) return context;
    context.isSelected = true;
    context.connection = selected->connection;
    std::optional<JournalFailure> failure;
    const auto& unrecovered = store.unrecovered.get();
    if (const auto found = unrecovered.find(selected->id); found != unrecovered.end()) {
        failure = fromText<JournalFailure>(found->second);
    }
    context.exits = selected->state.journalExits(failure);
    if (context.exits.failure) {
        context.failureKey = "journal." + std::string(toText(*context.exits.failure));
    }
    return context;
}

NoticeContext noticeContext(const DeviceStore& store) {
    const auto link = store.selectedLink();
    return {.notice = store.notice(),
            .canRestore = link && link->device.state.canRestore,
            .isBusy = store.isBusy()};
}

}  // namespace cobaltine
