#pragma once
// SystemError: a failure that the operating system or a transport layer reports in its own terms
// (a result code of the HID or USB layer, an errno, a guard's refusal). It travels beside
// PeripheralError in AnyError wherever an operation may fail with "any error", and is turned into
// a PeripheralError where a caller maps it.
#include <cstdint>
#include <optional>
#include <string>

namespace cobaltine {

struct SystemError {
    std::string domain{};  // the layer that raised it, e.g. "hid" or "BoundedFeatures"
    std::string name{};    // what went wrong in that layer, e.g. "io" or "Refused"
    std::optional<std::int64_t> code{};  // the system's result code, when the layer gives one
    // Whether opening the same device again would fail the same way; failures of unknown kind
    // count as lasting, the layer says otherwise for passing ones (a failed transfer).
    bool isLasting = true;

    friend bool operator==(const SystemError&, const SystemError&) = default;
};

}  // namespace cobaltine
