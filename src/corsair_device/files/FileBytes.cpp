/*
 * Reads and writes little-endian 16-bit numbers with bounds checks, and splits list files into
 * entries. A list file has its count at offset 2 and its entries from offset 4.
 */
#include "corsair_device/files/FileBytes.h"

namespace cobaltine::corsair::FileBytes {

std::optional<std::uint16_t> u16(ByteView bytes, std::size_t offset) {
    // The offset is compared first because the unsigned subtraction would wrap for an offset past
    // the end.
    if (offset > bytes.size() || bytes.size() - offset < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::optional<std::uint16_t> id(ByteView bytes, std::size_t offset) {
    const auto value = u16(bytes, offset);
    if (!value || *value == 0) return std::nullopt;
    return value;
}

void appendU16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    // Out of range, nothing is written and the caller is not told; the buffer never grows here.
    if (offset > bytes.size() || bytes.size() - offset < 2) return;
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::size_t listCount(ByteView bytes) {
    return u16(bytes, 2).value_or(0);
}

std::optional<std::vector<Bytes>> listEntries(ByteView bytes, std::size_t entrySize) {
    if (bytes.size() < 4) return std::nullopt;
    const std::size_t count = listCount(bytes);
    // Dividing avoids overflow in count * entrySize, but entrySize must not be 0. With 6-byte
    // entries and a count of 3, 22 bytes suffice and 21 give none; surplus bytes are ignored.
    if ((bytes.size() - 4) / entrySize < count) return std::nullopt;
    std::vector<Bytes> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(4 + i * entrySize);
        entries.emplace_back(start, start + static_cast<std::ptrdiff_t>(entrySize));
    }
    return entries;
}

}  // namespace cobaltine::corsair::FileBytes
