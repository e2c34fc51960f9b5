/*
 * Searches the model's factory actions for the left click before the table's current entries, so a
 * factory match wins even if the table now assigns that button something else.
 */
#include "razer_device/ProtectedID.h"

namespace cobaltine::razer {

std::optional<std::uint8_t> protectedID(const ButtonTable& original,
                                        const std::optional<KnownModel>& model) {
    const ButtonAction primary = ButtonAction::mouse(MouseFunction::left);
    if (model)
        for (const ModelButton& button : model->buttons)
            if (button.factory == primary) return button.id;
    for (const ButtonEntry& entry : original.entries())
        if (entry.action == primary) return entry.id;
    return std::nullopt;
}

}  // namespace cobaltine::razer
