#pragma once
#include <chrono>

#include "peripherals/policies/Findings.h"

namespace cobaltine {

// Findings keep wall time: they are compared across runs.
[[nodiscard]] inline Findings::Date wallNow() {
    return std::chrono::system_clock::now();
}

}  // namespace cobaltine
