#pragma once
// What the notes and the notice read of the device store, gathered at each render (and again
// when a confirmation is accepted).
#include "app/panel/NoteRows.h"
#include "app/panel/Notice.h"
#include "store/DeviceStore.h"

namespace cobaltine {

// The selected device's connection, its journal's ways out and failure key, and the busy flag.
[[nodiscard]] NotesContext notesContext(const DeviceStore& store);
// The selected device's notice and whether its link's device can restore its originals.
[[nodiscard]] NoticeContext noticeContext(const DeviceStore& store);

}  // namespace cobaltine
