#pragma once
// ButtonFiles: the JSON file that holds a Razer button table outside the device. The user exports
// and imports assignments in it, and the originals and journal steps of button tables are kept in
// it. One object:
//
//   {"version": 1, "buttons": [{"id": 1, "action": [1, 1, 1, 0, 0, 0, 0]}, ...]}
//
// with each action its 7-byte block as seven numbers. The writer is deterministic (sorted keys,
// two-space indentation), because stored tables are compared byte for byte.
#include <expected>
#include <vector>

#include "peripherals/Bytes.h"
#include "razer_device/ButtonEntry.h"
#include "razer_device/ButtonFileError.h"

namespace cobaltine::razer::ButtonFiles {

// The entries in file order (duplicate ids kept, unknown keys ignored). Decoding is strict: no
// float or string stands for an integer, and any bad button fails the whole read.
[[nodiscard]] std::expected<std::vector<ButtonEntry>, ButtonFileError> entries(ByteView data);

// The file of the entries, in the given order.
[[nodiscard]] std::expected<Bytes, ButtonFileError> data(const std::vector<ButtonEntry>& entries);

}  // namespace cobaltine::razer::ButtonFiles
