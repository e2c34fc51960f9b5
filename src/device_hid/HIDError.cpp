/*
 * Turns a HIDError into the general SystemError and back, so a failure that travelled inside an
 * AnyError can be recognised again as its case.
 */
#include "device_hid/HIDError.h"

#include <string>

namespace cobaltine {

std::optional<HIDError> HIDError::from(const AnyError& error) {
    const auto* system = std::get_if<SystemError>(&error);
    if (system == nullptr || system->domain != domain) return std::nullopt;
    const auto kind = fromText<Case>(system->name);
    if (!kind) return std::nullopt;
    const bool hasCode = *kind == Case::openFailed || *kind == Case::io;
    // A code has to be present for `openFailed` and `io` and absent otherwise: "io" without a
    // code, or "notFound" with one, gives nullopt.
    if (hasCode != system->code.has_value()) return std::nullopt;
    return HIDError(
        *kind, hasCode ? std::optional(static_cast<std::int32_t>(*system->code)) : std::nullopt);
}

SystemError HIDError::system() const {
    return SystemError{.domain = std::string(domain),
                       .name = std::string(toText(kind_)),
                       .code = code_,
                       .isLasting = isLasting()};
}

}  // namespace cobaltine
