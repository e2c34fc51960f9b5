#pragma once
// Multi-byte numbers of the wired protocol are big-endian; those of Bluetooth LE payloads
// little-endian. Helpers for both, shared by the command files.
#include <cstddef>
#include <cstdint>

#include "peripherals/Bytes.h"

namespace cobaltine::razer::wire {

// The caller guarantees offset + 1 lies inside the bytes.
[[nodiscard]] inline int bigEndian16(ByteView bytes, std::size_t offset) {
    return (bytes[offset] << 8) | bytes[offset + 1];
}

[[nodiscard]] inline int littleEndian16(ByteView bytes, std::size_t offset) {
    return bytes[offset] | (bytes[offset + 1] << 8);
}

// Appends the low 16 bits of the value.
inline void appendBigEndian16(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

inline void appendLittleEndian16(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace cobaltine::razer::wire
