#pragma once
// What the device notes show and do, from the store's published state: one row per note with its
// text, its colour, the recover button of a pending journal and the set-aside group, and the
// store actions of those buttons. The widgets draw these rows; the tests compare them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/Confirmation.h"
#include "app/state/StoreAction.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/DeviceNote.h"
#include "peripherals/policies/JournalExits.h"

namespace cobaltine {

// The part of the store the notes read: read again at every redraw and when a confirmation is
// accepted.
struct NotesContext {
    std::optional<std::string> selected;    // the selected device's id
    std::optional<Connection> connection;   // the selected device's
    JournalExits exits;                     // of the selected device; nothing without one
    std::optional<std::string> failureKey;  // "journal.unrecovered" or "journal.foreign"
    bool isBusy = false;
    // A recovery or set-aside of the selected device's journal was asked for and has not ended.
    bool isJournalUnderWay = false;

    [[nodiscard]] bool isSelected() const { return selected.has_value(); }

    friend bool operator==(const NotesContext&, const NotesContext&) = default;
};

struct NoteRow {
    DeviceNote note = DeviceNote::limitedByConnection;
    std::string textKey;
    bool isRed = false;  // a note about the journal
    bool hasRecover = false;
    // The set-aside group: shown only when the selected device's journal may be set aside.
    bool hasSetAside = false;
    // Above the set-aside button, for a pending journal only.
    std::optional<std::string> failureKey;

    friend bool operator==(const NoteRow&, const NoteRow&) = default;
};

// Note texts: 12 in the panel's compact list, 13 on the main window's cards.
[[nodiscard]] constexpr int noteTextSize(bool isCompact) {
    return isCompact ? 12 : 13;
}

[[nodiscard]] std::vector<NoteRow> noteRows(const std::vector<DeviceNote>& notes,
                                            const NotesContext& context);

// The recover button: the store's recovery when a device is selected.
[[nodiscard]] std::optional<StoreAction> recoverAction(const NotesContext& context);
// The accepted set-aside confirmation, on the state read again after the user chose: the
// journal may have been recovered, or the device asked about (`askedAbout`, selected when the
// dialog opened) gone or no longer selected meanwhile, and then nothing happens.
[[nodiscard]] std::optional<StoreAction> setAsideAction(
    const std::optional<std::string>& askedAbout, const NotesContext& now);
// The selected device's id as the notes read it.
[[nodiscard]] ReadSelection selectionIn(std::function<NotesContext()> read);

}  // namespace cobaltine
