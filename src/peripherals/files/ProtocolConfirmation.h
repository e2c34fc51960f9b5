#pragma once
// ProtocolConfirmation: the user's (or a test's) remembered answer on whether a device revision
// speaks a profile's protocol. Stored as the case name in one JSON string.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class ProtocolConfirmation { asked, confirmed, denied };

template <>
struct EnumNames<ProtocolConfirmation> {
    static constexpr std::array cases{
        NamedCase{ProtocolConfirmation::asked, "asked"},
        NamedCase{ProtocolConfirmation::confirmed, "confirmed"},
        NamedCase{ProtocolConfirmation::denied, "denied"},
    };
};

}  // namespace cobaltine
