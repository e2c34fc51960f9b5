#pragma once
// SdpPdu: the one exchange of the Service Discovery Protocol this program makes, a
// ServiceSearchAttributeRequest for every record of the public browse group with all its
// attributes, and its answer, which a server may split over several responses joined by a
// continuation state. Pure: bytes in, values out.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "peripherals/Bytes.h"

namespace cobaltine::SdpPdu {

inline constexpr std::uint8_t errorResponse = 0x01;
inline constexpr std::uint8_t searchAttributeRequest = 0x06;
inline constexpr std::uint8_t searchAttributeResponse = 0x07;
// The public browse group, whose members are the records a device offers to everyone.
inline constexpr std::uint16_t publicBrowseGroup = 0x1002;
// The most attribute bytes asked for in one response.
inline constexpr std::uint16_t largestAnswer = 0xFFFF;
// A continuation state holds at most 16 bytes.
inline constexpr std::size_t longestContinuation = 16;
// The most attribute bytes of one answer, across its continuations, this program accepts.
inline constexpr std::size_t largestRecords = 64 * 1024;

// The request with `transaction` as its id, continuing after `continuation` (its bytes without
// the length; empty for the first request).
[[nodiscard]] Bytes request(std::uint16_t transaction, ByteView continuation);

// One response: its share of the attribute lists and the continuation state (empty: the last).
struct Part {
    Bytes lists;
    Bytes continuation;
};
// The response to the request of `transaction`; none for an error response, another PDU or
// transaction, or any length that does not add up.
[[nodiscard]] std::optional<Part> response(ByteView pdu, std::uint16_t transaction);

}  // namespace cobaltine::SdpPdu
