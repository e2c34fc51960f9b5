#pragma once
// HeldModifiers: the modifier keys held with a key press, as the desktop reports them (either
// hand's key sets its flag). The Qt side fills it from a key event's modifiers.
#include <cstdint>

namespace cobaltine {

struct HeldModifiers {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;  // the logo key (Meta in Qt)

    friend bool operator==(const HeldModifiers&, const HeldModifiers&) = default;
};

}  // namespace cobaltine
