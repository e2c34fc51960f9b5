#pragma once
// SdpElements: the data elements of service records as a simulated device's SDP server writes
// them (header byte of type and size index, then big-endian value bytes), and the records the
// simulated devices offer.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine::SdpElements {

[[nodiscard]] Bytes unsigned8(std::uint8_t value);
[[nodiscard]] Bytes unsigned16(std::uint16_t value);
[[nodiscard]] Bytes uuid16(std::uint16_t value);
// A 128-bit UUID of its 16 bytes.
[[nodiscard]] Bytes uuid128(ByteView bytes);
[[nodiscard]] Bytes text(std::string_view bytes);
// A sequence of elements, its length in one byte when it fits, else in two.
[[nodiscard]] Bytes sequence(const std::vector<Bytes>& items);

// One record: attribute ids (ascending, as a server lists them) and their values.
using Record = std::vector<std::pair<std::uint16_t, Bytes>>;
// The attribute lists of an answer: a sequence of records, each a sequence of id and value.
[[nodiscard]] Bytes attributeLists(const std::vector<Record>& records);

// A record of the service classes (each a UUID element) with its name and, when given, an RFCOMM
// channel in its protocol descriptor list.
[[nodiscard]] Record serviceRecord(const std::vector<Bytes>& classes, std::string_view name,
                                   std::optional<std::uint8_t> channel);
// The PnP Information record.
[[nodiscard]] Record pnpRecord(std::uint16_t source, std::uint16_t vendor, std::uint16_t product,
                               std::uint16_t version);

}  // namespace cobaltine::SdpElements
