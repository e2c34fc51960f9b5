#pragma once
// PeripheralError: the closed set of failures every device operation reports.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class PeripheralError {
    transport,        // the transport failed or the channel was closed
    invalidResponse,  // a reply arrived but was malformed or inconsistent
    stale,            // what the driver knows is out of date; read the device again first
    busy,             // the device refused the request for now
    failure,          // the device reported a failure, or the operation could not run at all
    timeout,          // no acceptable reply before the deadline
    notSupported,     // the device or driver does not offer this operation
    invalidValue,     // the value or request is not one the device or format accepts
    unverified,       // written, but reading it back did not confirm it
    cancelled,        // the task was cancelled before the operation finished
    damaged,          // device memory or its write journal needs recovery
    hostControlled,   // the device is in a host-controlled mode and did not take the change
    asleep,           // the device is asleep and did not answer
};

template <>
struct EnumNames<PeripheralError> {
    static constexpr std::array cases{
        NamedCase{PeripheralError::transport, "transport"},
        NamedCase{PeripheralError::invalidResponse, "invalidResponse"},
        NamedCase{PeripheralError::stale, "stale"},
        NamedCase{PeripheralError::busy, "busy"},
        NamedCase{PeripheralError::failure, "failure"},
        NamedCase{PeripheralError::timeout, "timeout"},
        NamedCase{PeripheralError::notSupported, "notSupported"},
        NamedCase{PeripheralError::invalidValue, "invalidValue"},
        NamedCase{PeripheralError::unverified, "unverified"},
        NamedCase{PeripheralError::cancelled, "cancelled"},
        NamedCase{PeripheralError::damaged, "damaged"},
        NamedCase{PeripheralError::hostControlled, "hostControlled"},
        NamedCase{PeripheralError::asleep, "asleep"},
    };
};

// The device could not be reached: callers blame the device, not the setting.
[[nodiscard]] constexpr bool isUnreachable(PeripheralError e) {
    return e == PeripheralError::transport || e == PeripheralError::timeout ||
           e == PeripheralError::cancelled || e == PeripheralError::asleep;
}

// Whether an opening failure will recur when the same device is opened again (counts towards
// giving up on the device).
[[nodiscard]] constexpr bool isLasting(PeripheralError e) {
    return !(e == PeripheralError::transport || e == PeripheralError::busy ||
             e == PeripheralError::timeout || e == PeripheralError::asleep);
}

// The device refused a write (as opposed to the write going wrong on the way).
[[nodiscard]] constexpr bool isRefusal(PeripheralError e) {
    return e == PeripheralError::failure || e == PeripheralError::notSupported;
}

}  // namespace cobaltine
