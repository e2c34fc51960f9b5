#pragma once
// ButtonGroup: where a button or key sits on a Razer device. Every name is also an input group
// name, so a button group maps one to one onto an input group.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine::razer {

enum class ButtonGroup {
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
};

}  // namespace cobaltine::razer

namespace cobaltine {

template <>
struct EnumNames<razer::ButtonGroup> {
    static constexpr std::array cases{
        NamedCase{razer::ButtonGroup::main, "main"},
        NamedCase{razer::ButtonGroup::side, "side"},
        NamedCase{razer::ButtonGroup::top, "top"},
        NamedCase{razer::ButtonGroup::base, "base"},
        NamedCase{razer::ButtonGroup::side2, "side2"},
        NamedCase{razer::ButtonGroup::side6, "side6"},
        NamedCase{razer::ButtonGroup::side12, "side12"},
        NamedCase{razer::ButtonGroup::keyFunctions, "keyFunctions"},
        NamedCase{razer::ButtonGroup::keys, "keys"},
        NamedCase{razer::ButtonGroup::keyNavigation, "keyNavigation"},
    };
};

}  // namespace cobaltine
