#pragma once
// protectedID: the button that keeps the primary click (left mouse button) of a Razer mouse, so
// that no batch of assignments ever leaves the mouse without one.
#include <cstdint>
#include <optional>

#include "razer_device/ButtonTable.h"
#include "razer_protocol/KnownModel.h"

namespace cobaltine::razer {

// The first of the model's buttons whose factory action is the primary click; without a model,
// or when none of its buttons is, the first entry of the table that holds the primary click;
// otherwise none.
[[nodiscard]] std::optional<std::uint8_t> protectedID(const ButtonTable& original,
                                                      const std::optional<KnownModel>& model);

}  // namespace cobaltine::razer
