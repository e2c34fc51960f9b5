#pragma once
// Shown: which device stays selected across launches.
#include <optional>
#include <string>
#include <vector>

namespace cobaltine::Shown {

// The saved selection when it is listed; else, for a selection saved in the older id form
// (beginning with `legacyPrefix`, "usb."), the one id that ends with "." and the same tail;
// else the first id, none for an empty list.
[[nodiscard]] std::optional<std::string> choose(const std::vector<std::string>& ids,
                                                const std::optional<std::string>& selection,
                                                const std::string& legacyPrefix);

}  // namespace cobaltine::Shown
