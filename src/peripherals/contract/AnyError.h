#pragma once
// AnyError: the failure of an operation that may fail with "any error": a PeripheralError, or a
// SystemError of the layer below. Feature and control transports and device sources fail with it;
// callers that speak PeripheralError map it with peripheralError() or turn all of it into
// `transport`, as their contract says.
#include <expected>
#include <variant>

#include "peripherals/contract/PeripheralError.h"
#include "peripherals/contract/SystemError.h"

namespace cobaltine {

using AnyError = std::variant<PeripheralError, SystemError>;

template <class T>
using AnyResult = std::expected<T, AnyError>;

using AnyStatus = AnyResult<void>;

// The PeripheralError a failure carries; a SystemError counts as `transport`.
[[nodiscard]] inline PeripheralError peripheralError(const AnyError& error) {
    if (const auto* e = std::get_if<PeripheralError>(&error)) return *e;
    return PeripheralError::transport;
}

}  // namespace cobaltine
