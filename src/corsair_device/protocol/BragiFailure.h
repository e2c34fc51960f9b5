#pragma once
// Bragi::Failure: a device's refusal of one request, as decoded from its answer, and the one
// mapping by which every user of the link turns it into a PeripheralError.
#include <cstdint>
#include <expected>
#include <string>

#include "peripherals/Bytes.h"
#include "peripherals/contract/PeripheralError.h"

namespace cobaltine::corsair::Bragi {

struct Failure {
    enum class Kind {
        rejected,     // the device answered with `status`
        refused,      // the sessions framing's refusal: marker 0x0F or status 3
        unsupported,  // the device does not know the property or order
        absent,       // the peripheral behind a receiver does not answer
    };

    Kind kind = Kind::rejected;
    std::uint8_t status = 0;  // for `rejected` only

    [[nodiscard]] static Failure rejected(std::uint8_t status) { return {Kind::rejected, status}; }
    [[nodiscard]] static Failure refused() { return {Kind::refused, 0}; }
    [[nodiscard]] static Failure unsupported() { return {Kind::unsupported, 0}; }
    [[nodiscard]] static Failure absent() { return {Kind::absent, 0}; }

    // rejected and refused: failure; unsupported: notSupported; absent: timeout.
    [[nodiscard]] PeripheralError error() const;
    // The case name, "rejected(9)" for a rejection, as the reading notes show it.
    [[nodiscard]] std::string label() const;
    // A file-store answer meaning the file is missing (refused, or rejected with status 3).
    [[nodiscard]] bool meansMissing() const;

    friend bool operator==(const Failure&, const Failure&) = default;
};

// A decoded answer: its data, or the failure.
using Outcome = std::expected<Bytes, Failure>;

}  // namespace cobaltine::corsair::Bragi
