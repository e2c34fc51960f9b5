#pragma once
// SystemKeyboardType: the layout type the system recorded for a keyboard, to tell an ISO keyboard
// from an ANSI one when the keyboard itself does not say.
#include <optional>
#include <string>

#include "peripherals/contract/ProductID.h"
#include "peripherals/input/KeyboardTypeEntries.h"
#include "peripherals/input/KeyboardTypeRecord.h"

namespace cobaltine::SystemKeyboardType {

inline constexpr int ansi = 40;
inline constexpr int iso = 41;

// 40 gives false, 41 true, any other code or none gives none.
[[nodiscard]] std::optional<bool> isISO(std::optional<int> code);
// The entry text of a keyboard: product id, "-", vendor id (both decimal), "-0".
[[nodiscard]] std::string key(ProductID product);
// Whether the record says the keyboard is ISO; none without a product or a usable entry.
[[nodiscard]] std::optional<bool> isISO(std::optional<ProductID> product,
                                        const KeyboardTypeRecord& record);
// The same, from the program's own record.
[[nodiscard]] std::optional<bool> isISO(std::optional<ProductID> product);

// The program's own record, empty until entries are stored in it.
[[nodiscard]] KeyboardTypeEntries& entries();

}  // namespace cobaltine::SystemKeyboardType
