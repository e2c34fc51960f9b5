#pragma once
// Finding: the verdict on one setting of a model: it keeps written values, or it does not.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class Finding { editable, rejected };

template <>
struct EnumNames<Finding> {
    static constexpr std::array cases{
        NamedCase{Finding::editable, "editable"},
        NamedCase{Finding::rejected, "rejected"},
    };
};

}  // namespace cobaltine
