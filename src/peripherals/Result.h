#pragma once
// Result<T>: the outcome of every device operation. A value, or one PeripheralError; no device
// operation throws. Status is the Result of an operation that returns nothing.
#include <expected>

#include "peripherals/contract/PeripheralError.h"

namespace cobaltine {

template <class T>
using Result = std::expected<T, PeripheralError>;

using Status = Result<void>;

// fail(PeripheralError::busy) reads better than std::unexpected at every return site.
[[nodiscard]] constexpr std::unexpected<PeripheralError> fail(PeripheralError error) {
    return std::unexpected<PeripheralError>(error);
}

// The successful Status.
[[nodiscard]] constexpr Status ok() {
    return {};
}

}  // namespace cobaltine
