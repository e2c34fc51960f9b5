#pragma once
// Action titles and legends: how the input editor names what a button or key does. A title is a
// localized phrase (the button list, the action editor, the keyboard drawing's tooltips); a
// legend is one to a few fixed glyphs drawn on a key cap, never localized but for the one word a
// cap prints (Menu), which follows the user's language.
#include <functional>
#include <optional>
#include <string>

#include "app/inputs/Localizer.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputLayout.h"

namespace cobaltine {

// The DPI of a DPI stage number, when the caller can tell it.
using StageDPI = std::function<std::optional<int>(int stage)>;

// The title of an action; set ids are shown by their ordinal in `layout`, and a held DPI stage
// with its DPI when `stageDPI` knows it.
[[nodiscard]] std::string inputTitle(const InputAction& action, const InputLayout& layout,
                                     const Localizer& localizer, const StageDPI& stageDPI = {});
// The title of a vendor-specific action: the text of "action.vendor.<label>" when the tables
// have one, else "action.unknown" with the label.
[[nodiscard]] std::string vendorTitle(const std::string& label, const Localizer& localizer);
// The legend of an action.
[[nodiscard]] std::string inputLegend(const InputAction& action, const InputLayout& layout,
                                      const Localizer& localizer);
// The legend on the cap of a keyboard drawing's key: the drawing's fixed legend of the slot,
// else the legend of the action printed on the cap, else that of `showing`, else empty.
[[nodiscard]] std::string capLegend(int slot, const std::optional<InputAction>& showing,
                                    const InputLayout& layout, const Localizer& localizer);

}  // namespace cobaltine
