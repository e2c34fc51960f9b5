/*
 * Maps a key group to its matrix ids. One case fills the list, and its order is the order callers
 * get.
 */
#include "razer_protocol/KeyGroup.h"

#include <algorithm>

namespace cobaltine::razer {

namespace {

using KeyTravel::KeyID;

void appendRun(std::vector<KeyID>& out, KeyID first, KeyID last) {
    // The counter is an int because a KeyID would wrap at 0xFF and never pass a last id of 0xFF.
    for (int id = first; id <= last; ++id)
        out.push_back(static_cast<KeyID>(id));
}

}  // namespace

std::vector<KeyID> keyIDs(KeyGroup group) {
    std::vector<KeyID> out;
    switch (group) {
        case KeyGroup::all:
            // Copies the shared list, so appending the keypad leaves it unchanged.
            out = KeyTravel::keys();
            for (const auto& key : KeyTravel::numpad)
                out.push_back(key.id);
            break;
        case KeyGroup::letters:
            // Three runs of 10, 9 and 7 ids make the 26 letters.
            appendRun(out, 0x11, 0x1A);
            appendRun(out, 0x1F, 0x27);
            appendRun(out, 0x2E, 0x34);
            break;
        case KeyGroup::digits:
            appendRun(out, 0x02, 0x0B);
            break;
        case KeyGroup::wasd:
            out = {0x12, 0x1F, 0x20, 0x21};
            break;
        case KeyGroup::arrows:
            out = {0x4F, 0x53, 0x54, 0x59};
            break;
        case KeyGroup::modifiers:
            for (const auto& key : KeyTravel::modifiers)
                out.push_back(key.id);
            // The table is ordered by modifier bit, so the ids need sorting to ascend.
            std::ranges::sort(out);
            break;
    }
    return out;
}

}  // namespace cobaltine::razer
