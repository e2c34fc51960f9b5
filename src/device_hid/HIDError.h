#pragma once
// HIDError: the failures of the HID sources and transports. They travel inside AnyError as a
// SystemError of the domain "hid", named after the case, with the system's code (an errno on
// Linux) for `openFailed` and `io`.
#include <array>
#include <cstdint>
#include <optional>

#include "peripherals/EnumNames.h"
#include "peripherals/contract/AnyError.h"

namespace cobaltine {

class HIDError {
  public:
    enum class Case {
        openFailed,     // the node could not be opened
        io,             // a request or report call failed
        notFound,       // not on USB, no longer selected, no report to use
        invalidLength,  // a report of the wrong length was to be sent
        unconfirmed,    // the device's protocol is not confirmed
    };

    static constexpr std::string_view domain = "hid";

    [[nodiscard]] static HIDError openFailed(std::int32_t code) { return {Case::openFailed, code}; }
    [[nodiscard]] static HIDError io(std::int32_t code) { return {Case::io, code}; }
    [[nodiscard]] static HIDError notFound() { return {Case::notFound, std::nullopt}; }
    [[nodiscard]] static HIDError invalidLength() { return {Case::invalidLength, std::nullopt}; }
    [[nodiscard]] static HIDError unconfirmed() { return {Case::unconfirmed, std::nullopt}; }

    // The HIDError an AnyError carries, if it carries one.
    [[nodiscard]] static std::optional<HIDError> from(const AnyError& error);

    [[nodiscard]] Case kind() const { return kind_; }
    // The system's code of `openFailed` and `io`.
    [[nodiscard]] std::optional<std::int32_t> code() const { return code_; }
    // Lasting failures count toward giving up on a device; a failed open or transfer does not.
    [[nodiscard]] bool isLasting() const { return kind_ != Case::openFailed && kind_ != Case::io; }

    [[nodiscard]] SystemError system() const;
    [[nodiscard]] AnyError any() const { return system(); }
    // The failure as the error side of an AnyResult.
    [[nodiscard]] std::unexpected<AnyError> unexpected() const { return std::unexpected(any()); }

    friend bool operator==(const HIDError&, const HIDError&) = default;

  private:
    HIDError(Case kind, std::optional<std::int32_t> code) : kind_(kind), code_(code) {}

    Case kind_;
    std::optional<std::int32_t> code_;
};

template <>
struct EnumNames<HIDError::Case> {
    static constexpr std::array cases{
        NamedCase{HIDError::Case::openFailed, "openFailed"},
        NamedCase{HIDError::Case::io, "io"},
        NamedCase{HIDError::Case::notFound, "notFound"},
        NamedCase{HIDError::Case::invalidLength, "invalidLength"},
        NamedCase{HIDError::Case::unconfirmed, "unconfirmed"},
    };
};

}  // namespace cobaltine
