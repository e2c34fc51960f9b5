#pragma once
// What the notes and the notice read of the device store, gathered at each render (and again
// when a confirmation is accepted).
#include <cstdint>
#include <optional>

#include "app/panel/NoteRows.h"
#include "app/panel/Notice.h"
#include "store/DeviceStore.h"

namespace cobaltine {

// The selected device's connection, its journal's ways out and failure key, the busy flag and
// whether an action on its journal is under way.
[[nodiscard]] NotesContext notesContext(const DeviceStore& store);
// The selected device's notice, whether its link's device can restore its originals, and whether
// a restore of them is under way.
[[nodiscard]] NoticeContext noticeContext(const DeviceStore& store);
// The id of the selected link's candidate while the link's device has an accessible input
// layout: the identity the input editor's model follows.
[[nodiscard]] std::optional<std::uint64_t> inputsIdentity(const DeviceStore& store);

}  // namespace cobaltine
