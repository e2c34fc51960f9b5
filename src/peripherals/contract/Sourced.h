#pragma once
// Sourced: one model fact together with where it was learnt.
#include "peripherals/contract/Provenance.h"

namespace cobaltine {

template <class Value>
struct Sourced {
    Sourced(Value value, Provenance source) : value(std::move(value)), source(std::move(source)) {}

    Value value;
    Provenance source;

    [[nodiscard]] const Value& known() const { return value; }

    friend bool operator==(const Sourced&, const Sourced&) = default;
};

}  // namespace cobaltine
