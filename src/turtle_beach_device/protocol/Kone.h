#pragma once
// Kone: the wire vocabulary of the ROCCAT Kone Pro Air, configured with 64-byte output reports
// that it answers with 64-byte input reports. Requests starting 0x90 read, those starting 0x10
// write; both keep the header [prefix, command, argument length, 0x00] before their data, and
// answers carry their data from byte 4.
#include <array>
#include <cstdint>

#include "peripherals/contract/ReportFormat.h"

namespace cobaltine::turtlebeach::Kone {

inline constexpr std::size_t reportLength = 64;
inline constexpr std::uint8_t readPrefix = 0x90;
inline constexpr std::uint8_t writePrefix = 0x10;

// Bytes 2 to 4 of an answer that reports a status rather than data.
inline constexpr std::array<std::uint8_t, 3> status{0x03, 0x00, 0xEC};
// The fixed value the mouse expects in the info request, the same for every device.
inline constexpr std::array<std::uint8_t, 4> token{0x18, 0x25, 0x51, 0x32};

// 64-byte output and input reports without report id, every one starting 0x90 or 0x10.
[[nodiscard]] const ReportFormat& format();

}  // namespace cobaltine::turtlebeach::Kone
