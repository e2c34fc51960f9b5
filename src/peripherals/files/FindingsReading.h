#pragma once
// FindingsReading: what reading a model's findings gave: the findings, empty when there are none
// or the file cannot be used, and then why it cannot.
#include <optional>

#include "peripherals/files/FileFault.h"
#include "peripherals/policies/Findings.h"

namespace cobaltine {

struct FindingsReading {
    Findings findings;
    std::optional<FileFault> fault;

    friend bool operator==(const FindingsReading&, const FindingsReading&) = default;
};

}  // namespace cobaltine
