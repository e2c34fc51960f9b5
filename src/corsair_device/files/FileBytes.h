#pragma once
// Little-endian numbers at file offsets, read only where the file holds all of their bytes, and
// the list layout that the profile list, properties and lights files share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine::corsair::FileBytes {

// The u16 at `offset`; none when the file does not hold both bytes.
[[nodiscard]] std::optional<std::uint16_t> u16(ByteView bytes, std::size_t offset);
// The u16 at `offset` when the file holds it and it is not 0.
[[nodiscard]] std::optional<std::uint16_t> id(ByteView bytes, std::size_t offset);
void appendU16(Bytes& bytes, std::uint16_t value);
void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value);

// The entries of a list file of `entrySize`-byte entries; none when the file is shorter than 4
// bytes or than 4 + n × entrySize bytes.
[[nodiscard]] std::optional<std::vector<Bytes>> listEntries(ByteView bytes, std::size_t entrySize);
// The count field of a list file (0 for fewer than 4 bytes).
[[nodiscard]] std::size_t listCount(ByteView bytes);

}  // namespace cobaltine::corsair::FileBytes
