/*
 * Derives a model's key list from the shared analog keys and its size. Control groups stay out of
 * keys(), so callers append them themselves.
 */
#include "razer_protocol/KeyboardModel.h"

#include <algorithm>

namespace cobaltine::razer {

bool KeyboardModel::hasDial() const {
    // Length and order both count: a group with the dial's keys rearranged, or with one more, is
    // no dial.
    return std::ranges::any_of(controls, [](const std::vector<KeyTravel::KeyID>& control) {
        return std::ranges::equal(control, KeyTravel::dialControl);
    });
}

std::vector<KeyTravel::KeyID> KeyboardModel::extraKeys() const {
    std::vector<KeyTravel::KeyID> out;
    if (size != StandardKeyboard::Size::full) return out;
    for (const auto& key : KeyTravel::numpad)
        out.push_back(key.id);
    return out;
}

std::vector<KeyTravel::KeyID> KeyboardModel::keys() const {
    std::vector<KeyTravel::KeyID> out = KeyTravel::keys();
    const auto extra = extraKeys();
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

}  // namespace cobaltine::razer
