#pragma once
// Bragi: the wire vocabulary of Corsair devices on their vendor HID interface (usage page 0xFF42,
// usage 1): the report format, the orders the classic framing knows, the vendor tool's file ids,
// and the little-endian numbers of answers and values. Pure: no state, no input or output.
#include <array>
#include <cstdint>

#include "corsair_device/protocol/BragiChange.h"
#include "corsair_device/protocol/BragiFailure.h"
#include "corsair_device/protocol/BragiProperty.h"
#include "corsair_device/protocol/BragiRequest.h"
#include "corsair_device/protocol/BragiValues.h"
#include "peripherals/Bytes.h"
#include "peripherals/contract/ReportFormat.h"

namespace cobaltine::corsair::Bragi {

// The report lengths the driver accepts.
inline constexpr std::array<int, 2> lengths{64, 512};
inline constexpr std::array<std::uint8_t, 10> classicOrders{0x02, 0x01, 0x05, 0x06, 0x07,
                                                            0x08, 0x09, 0x0B, 0x0C, 0x0D};
// File ids reserved for the vendor's own tool.
inline constexpr std::array<std::uint16_t, 4> toolFiles{0x6EEC, 0x6EED, 0x6EEE, 0x6EEF};

// Reports of `length` bytes both ways, no report id; input reports are taken only when they begin
// with one of the 24 answer prefixes (address 0 or 1, then a marker or an order).
[[nodiscard]] ReportFormat format(int length);
// The value as 4 bytes, little-endian.
[[nodiscard]] Bytes bytes(std::uint32_t value);
// The unsigned little-endian number in the first `width` bytes (fewer when there are fewer); 0
// for none.
[[nodiscard]] std::uint64_t number(ByteView bytes, int width);

}  // namespace cobaltine::corsair::Bragi
