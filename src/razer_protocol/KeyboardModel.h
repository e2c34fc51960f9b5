#pragma once
// KeyboardModel: the analog-key description of a Razer keyboard model: its control groups (macro
// buttons, media keys, dial), the actuation points it accepts, its physical size and where the
// description was learnt.
#include <vector>

#include "peripherals/contract/Provenance.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/input/StandardKeyboard.h"
#include "razer_protocol/KeyTravel.h"

namespace cobaltine::razer {

struct KeyboardModel {
    std::vector<std::vector<KeyTravel::KeyID>> controls;
    ClosedRange actuation;  // tenths of a millimetre
    StandardKeyboard::Size size = StandardKeyboard::Size::full;
    Provenance source;

    // The controls hold exactly the dial's key list.
    [[nodiscard]] bool hasDial() const;
    // The 17 keypad keys on a full-size keyboard, none otherwise.
    [[nodiscard]] std::vector<KeyTravel::KeyID> extraKeys() const;
    // The 89 analog keys followed by the extra keys.
    [[nodiscard]] std::vector<KeyTravel::KeyID> keys() const;

    friend bool operator==(const KeyboardModel&, const KeyboardModel&) = default;
};

}  // namespace cobaltine::razer
