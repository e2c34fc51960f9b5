#pragma once
// What a multi-host device can be asked to do with one of its hosts.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class HostAction { switchTo, connect, disconnect, remove };

template <>
struct EnumNames<HostAction> {
    static constexpr std::array cases{
        NamedCase{HostAction::switchTo, "switchTo"},
        NamedCase{HostAction::connect, "connect"},
        NamedCase{HostAction::disconnect, "disconnect"},
        NamedCase{HostAction::remove, "remove"},
    };
};

}  // namespace cobaltine
