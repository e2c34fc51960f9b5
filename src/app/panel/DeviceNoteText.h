#pragma once
// The texts of the device notes and which of them a device section shows: the localization key of
// a note for the connection of the device it belongs to, and the filter of a note list by section.
#include <optional>
#include <string_view>
#include <vector>

#include "peripherals/device/Connection.h"
#include "peripherals/device/DeviceNote.h"
#include "peripherals/device/DeviceSection.h"

namespace cobaltine {

// The key of the note's text; no connection: none is known (no device selected). Shown through
// `tr` without arguments.
[[nodiscard]] std::string_view text(DeviceNote note, std::optional<Connection> connection);

// The notes that apply to the section, in their given order, duplicates where they are.
[[nodiscard]] std::vector<DeviceNote> shown(const std::vector<DeviceNote>& notes,
                                            DeviceSection section);

}  // namespace cobaltine
