#pragma once
// ButtonFileError: why a Razer button file could not be read or written.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine::razer {

enum class ButtonFileError {
    malformed,           // not a button file, or a button that does not decode
    unsupportedVersion,  // a version other than 1
    unwritable,          // the JSON encoding failed
};

}  // namespace cobaltine::razer

namespace cobaltine {

template <>
struct EnumNames<razer::ButtonFileError> {
    using E = razer::ButtonFileError;
    static constexpr std::array cases{
        NamedCase{E::malformed, "malformed"},
        NamedCase{E::unsupportedVersion, "unsupportedVersion"},
        NamedCase{E::unwritable, "unwritable"},
    };
};

}  // namespace cobaltine
