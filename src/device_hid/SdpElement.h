#pragma once
// SdpElement: one data element of the Service Discovery Protocol, as a device sends it in its
// service records: a type, its value bytes (big-endian numbers, UUID bytes, text bytes) and, for
// sequences and alternatives, the elements it holds.
//
// Decoding is strict: a size index the type does not allow, a length past the end of the bytes
// or nesting deeper than `deepest` fails and nothing beyond the given bytes is read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine {

struct SdpElement {
    // The type descriptors of the data element header (its upper five bits).
    enum class Type : std::uint8_t {
        nil = 0,
        unsignedInteger = 1,
        signedInteger = 2,
        uuid = 3,
        text = 4,
        boolean = 5,
        sequence = 6,
        alternative = 7,
        url = 8,
    };
    // The deepest nesting of sequences a record may have (records nest three or four deep).
    static constexpr int deepest = 16;

    Type type = Type::nil;
    Bytes value{};                    // the value bytes of a type without elements
    std::vector<SdpElement> items{};  // the elements of a sequence or alternative

    // The element at the front of `bytes`; `bytes` is moved past it. None when malformed.
    [[nodiscard]] static std::optional<SdpElement> decode(ByteView& bytes, int depth = 0);

    // An unsigned or signed integer of at most 8 bytes.
    [[nodiscard]] std::optional<std::int64_t> number() const;
    [[nodiscard]] bool isList() const {
        return type == Type::sequence || type == Type::alternative;
    }

    friend bool operator==(const SdpElement&, const SdpElement&) = default;
};

}  // namespace cobaltine
