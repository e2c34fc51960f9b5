/*
 * Turns notes and a context into plain rows, and button presses into optional store actions,
 * touching neither a widget nor the store itself.
 */
#include "app/panel/NoteRows.h"

#include "app/panel/DeviceNoteText.h"

namespace cobaltine {

std::vector<NoteRow> noteRows(const std::vector<DeviceNote>& notes, const NotesContext& context) {
    std::vector<NoteRow> rows;
    rows.reserve(notes.size());
    for (const DeviceNote note : notes) {
        NoteRow row;
        row.note = note;
        // Without a selected device the connection is ignored, even if the context carries one.
        row.textKey =
            std::string(text(note, context.isSelected() ? context.connection : std::nullopt));
        row.isRed = device_note::isAboutJournal(note);
        row.hasRecover = note == DeviceNote::journalPending;
        row.hasSetAside = row.isRed && context.isSelected() && context.exits.canSetAside;
        // The key is set only beside the set-aside group; with none in the context, the row falls
        // back to "journal.unrecovered".
        if (row.hasSetAside && note == DeviceNote::journalPending) {
            row.failureKey = context.failureKey.value_or("journal.unrecovered");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<StoreAction> recoverAction(const NotesContext& context) {
    if (!context.isSelected()) return std::nullopt;
    return StoreAction::RecoverJournal{};
}

std::optional<StoreAction> setAsideAction(const std::optional<std::string>& askedAbout,
                                          const NotesContext& now) {
    // Asked about device A with B selected now: no action, even if B's journal can be set aside.
    if (!isStillSelected(askedAbout, now.selected) || !now.exits.canSetAside) return std::nullopt;
    return StoreAction::SetJournalAside{};
}

ReadSelection selectionIn(std::function<NotesContext()> read) {
    // Reads anew at each call. An empty `read` counts as no selection, which `isStillSelected`
    // turns down.
    return [read = std::move(read)] { return read ? read().selected : std::nullopt; };
}

}  // namespace cobaltine
