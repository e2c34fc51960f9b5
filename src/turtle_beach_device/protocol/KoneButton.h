#pragma once
// Kone::Button: a Kone Pro Air button as a function code (one byte per slot in the functions
// block) and, for code 0x40, three entry bytes [type, a, b] (entries block, or shifted block for
// the layer); its tables and what the editor may assign.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/ProvenActions.h"

namespace cobaltine::turtlebeach::Kone {

struct Button {
    using Entry = std::array<std::uint8_t, 3>;

    // A function code and, for code 0x40, its entry.
    struct Binding {
        std::uint8_t code = 0;
        std::optional<Entry> entry;
        friend bool operator==(const Binding&, const Binding&) = default;
    };

    // Function code and action, 12 rows.
    [[nodiscard]] static const std::vector<std::pair<std::uint8_t, InputAction>>& functions();
    // Pointer code under function code 0x40 ([0x00, code, 0x00]) and action.
    [[nodiscard]] static const std::vector<std::pair<std::uint8_t, InputAction>>& pointer();
    // dpiHeld(200) is 0x54, dpiHeld(900) 0x56.
    [[nodiscard]] static const std::vector<std::pair<std::uint8_t, InputAction>>& heldPresets();
    // What code 0xFF means on base slots 0 to 7.
    [[nodiscard]] static const std::vector<InputAction>& defaults();
    [[nodiscard]] static const std::set<InputAction::Kind>& editable();
    // The function actions, the pointer actions, then the double click.
    [[nodiscard]] static const std::vector<InputAction>& choices();
    [[nodiscard]] static const ProvenActions& proven();

    // Decodes a button of the profile with number `profile`; whatever no rule names becomes a
    // vendor action of the code and the entry bytes, labelled in lower-case hexadecimal.
    [[nodiscard]] static InputAction action(std::uint8_t code, ByteView entry, int slot,
                                            int profile, bool isLayer);
    // The inverse of `action`; none for an action the mouse cannot hold.
    [[nodiscard]] static std::optional<Binding> binding(const InputAction& action, int profile);
};

}  // namespace cobaltine::turtlebeach::Kone
