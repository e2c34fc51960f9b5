#pragma once
// How a device is attached; the case name is its text in file names, keys and reports.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class Connection { wired, wireless, bluetooth };

template <>
struct EnumNames<Connection> {
    static constexpr std::array cases{
        NamedCase{Connection::wired, "wired"},
        NamedCase{Connection::wireless, "wireless"},
        NamedCase{Connection::bluetooth, "bluetooth"},
    };
};

}  // namespace cobaltine
