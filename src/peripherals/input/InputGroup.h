/*
 * Ties a group name from a closed set to an ordered list of slot numbers, and gives the text for
 * each name.
 */
#pragma once
// InputGroup: slots the editor shows together, in display order, under a group name.
#include <array>
#include <vector>

#include "peripherals/EnumNames.h"

namespace cobaltine {

struct InputGroup {
    // A new enumerator also needs a line in the EnumNames table below, which does not follow the
    // enum by itself.
    enum class Name {
        main,
        side,
        top,
        base,
        side2,
        side6,
        side12,
        keyFunctions,
        keys,
        keyNavigation,
        all,
        letters,
        digits,
        wasd,
        arrows,
        modifiers,
    };

    Name name;
    // The order is kept for display. A slot may stand in several groups; InputLayout::sections
    // shows it under the first one that lists it.
    std::vector<int> slots;

    // Slot order counts here: {1, 2} and {2, 1} are different groups.
    friend bool operator==(const InputGroup&, const InputGroup&) = default;
};

template <>
struct EnumNames<InputGroup::Name> {
    using N = InputGroup::Name;
    static constexpr std::array cases{
        NamedCase{N::main, "main"},     NamedCase{N::side, "side"},
        NamedCase{N::top, "top"},       NamedCase{N::base, "base"},
        NamedCase{N::side2, "side2"},   NamedCase{N::side6, "side6"},
        NamedCase{N::side12, "side12"}, NamedCase{N::keyFunctions, "keyFunctions"},
        NamedCase{N::keys, "keys"},     NamedCase{N::keyNavigation, "keyNavigation"},
        NamedCase{N::all, "all"},       NamedCase{N::letters, "letters"},
        NamedCase{N::digits, "digits"}, NamedCase{N::wasd, "wasd"},
        NamedCase{N::arrows, "arrows"}, NamedCase{N::modifiers, "modifiers"},
    };
};

}  // namespace cobaltine
