/*
 * Builds the report format that filters input by its first two bytes, and converts numbers to and
 * from little-endian bytes.
 */
#include "corsair_device/protocol/Bragi.h"

#include <algorithm>

namespace cobaltine::corsair::Bragi {

ReportFormat format(int length) {
    // These are the ten classicOrders plus 0x00 and 0x0F, so an order added there must be added
    // here too, or its answers are not taken.
    static constexpr std::array<std::uint8_t, 12> seconds{0x00, 0x0F, 0x02, 0x01, 0x05, 0x06,
                                                          0x07, 0x08, 0x09, 0x0B, 0x0C, 0x0D};
    std::vector<Bytes> prefixes;
    for (const std::uint8_t first : {std::uint8_t{0x00}, std::uint8_t{0x01}})
        for (const std::uint8_t second : seconds)
            prefixes.push_back({first, second});
    return ReportFormat(length, {length}, {}, std::move(prefixes));
}

Bytes bytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
            static_cast<std::uint8_t>((value >> 16) & 0xFF),
            static_cast<std::uint8_t>(value >> 24)};
}

std::uint64_t number(ByteView data, int width) {
    // A negative width counts as 0, and more than 8 bytes would not fit the result.
    const std::size_t count =
        std::min(data.size(), static_cast<std::size_t>(std::clamp(width, 0, 8)));
    std::uint64_t value = 0;
    // Runs from the highest byte down: 0x10, 0x27 gives 0x2710, which is 10000.
    for (std::size_t i = count; i-- > 0;)
        value = (value << 8) | data[i];
    return value;
}

}  // namespace cobaltine::corsair::Bragi
