#pragma once
// SystemPermission: a permission of the system that writing a setting (or receiving a device's
// notices) may need first.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class SystemPermission { inputMonitoring };

template <>
struct EnumNames<SystemPermission> {
    static constexpr std::array cases{
        NamedCase{SystemPermission::inputMonitoring, "inputMonitoring"},
    };
};

}  // namespace cobaltine
