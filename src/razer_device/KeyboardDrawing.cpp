/*
 * Turns a keyboard model and its buttons into a drawing. The buttons' factory actions are first
 * indexed by the standard key they stand for, and that index then picks and re-slots the keys of
 * the model's layout. Controls become one-column clusters to the right, and a last pass over the
 * buttons fills in legends and caps by button id.
 */
#include "razer_device/KeyboardDrawing.h"

#include <algorithm>
#include <bit>
#include <map>
#include <string>

#include "razer_device/ActionMapping.h"

namespace cobaltine::razer {

namespace {

constexpr int firstModifierUsage = 0xE0;  // left control; bit n of the modifiers is 0xE0 + n
constexpr int fnUsage = 0xE7;             // the Fn key sits where the right GUI key is drawn
constexpr double fullControlsX = 18.5;    // right of the keypad
constexpr double controlsX = 15.25;       // right of the navigation block
constexpr double controlSize = 0.8;
constexpr double dialSize = 0.98;
const std::string otherMedia = "♪";

// The standard key (by usage) each button stands for; a later button replaces an earlier one.
std::map<int, int> buttonsByUsage(const std::vector<ModelButton>& buttons) {
    std::map<int, int> map;
    for (const ModelButton& button : buttons) {
        if (button.factory.kind() == ButtonAction::Case::chord) {
            const auto stroke = *button.factory.keystroke();
            // A usage wins over modifiers, which are then ignored. With modifiers alone the lowest
            // set bit picks the key: 0x06 has one trailing zero and gives 0xE1. The zero check
            // matters because countr_zero of 0 would return the full bit width.
            if (stroke.usage != 0)
                map[stroke.usage] = button.id;
            else if (stroke.modifiers != 0)
                map[firstModifierUsage + std::countr_zero(stroke.modifiers)] = button.id;
        } else if (button.factory.kind() == ButtonAction::Case::fn) {
            map[fnUsage] = button.id;
        }
    }
    return map;
}

}  // namespace

KeyboardArrangement arrangement(const KeyboardModel& model, bool isISO,
                                const std::vector<ModelButton>& buttons) {
    KeyboardArrangement drawing;
    const std::map<int, int> slots = buttonsByUsage(buttons);
    for (KeyboardArrangement::Key key : StandardKeyboard::keys(model.size, isISO)) {
        const auto found = slots.find(key.slot);
        // A standard key that no button stands for is left out of the drawing.
        if (found == slots.end()) continue;
        // The slot changes meaning here, from a usage to a button id, which is also the key of the
        // legends and caps below.
        key.slot = found->second;
        drawing.keys.push_back(key);
    }

    // Controls advance one unit each, so on a full-size model the first sits at 18.5 and the
    // second at 19.5.
    const double left = model.size == StandardKeyboard::Size::full ? fullControlsX : controlsX;
    for (std::size_t i = 0; i < model.controls.size(); ++i) {
        const auto& control = model.controls[i];
        const bool isDial = std::ranges::equal(control, KeyTravel::dialControl);
        drawing.clusters.push_back({
            .slots = std::vector<int>(control.begin(), control.end()),
            .x = left + static_cast<double>(i),
            .y = 0,
            .width = 1,
            .size = isDial ? dialSize : controlSize,
            .isDial = isDial,
        });
    }

    for (const ModelButton& button : buttons) {
        if (button.factory.kind() == ButtonAction::Case::macroKey) {
            drawing.legends[button.id] = std::to_string(*button.factory.as<std::uint8_t>());
        } else if (button.factory.kind() == ButtonAction::Case::media) {
            const auto& legends = mediaLegends();
            const auto legend = legends.find(*button.factory.as<std::uint16_t>());
            drawing.legends[button.id] = legend == legends.end() ? otherMedia : legend->second;
        }
        // For a repeated button id try_emplace keeps the first cap, while the legend assignments
        // above keep the last.
        drawing.caps.try_emplace(button.id, input(button.factory, button.id));
    }
    return drawing;
}

}  // namespace cobaltine::razer
