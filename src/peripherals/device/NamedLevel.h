#pragma once
// Names of the levels of a headset setting such as noise cancelling.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class NamedLevel { off, low, medium, high, wind, adaptive, aware };

template <>
struct EnumNames<NamedLevel> {
    static constexpr std::array cases{
        NamedCase{NamedLevel::off, "off"},       NamedCase{NamedLevel::low, "low"},
        NamedCase{NamedLevel::medium, "medium"}, NamedCase{NamedLevel::high, "high"},
        NamedCase{NamedLevel::wind, "wind"},     NamedCase{NamedLevel::adaptive, "adaptive"},
        NamedCase{NamedLevel::aware, "aware"},
    };
};

}  // namespace cobaltine
