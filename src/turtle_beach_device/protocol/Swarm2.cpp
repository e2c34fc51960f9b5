/*
 * Describes the report formats and checks replies to reads, returning only the meaningful leading
 * bytes of one that passes every test.
 */
#include "turtle_beach_device/protocol/Swarm2.h"

#include <algorithm>
#include <numeric>

#include "peripherals/RawValue.h"

namespace cobaltine::turtlebeach::Swarm2 {

const FeatureFormat& format() {
    static const FeatureFormat format({{reportID, static_cast<int>(reportLength)}});
    return format;
}

const EventFormat& events() {
    static const EventFormat events(HIDUsage{0xFF01, 1}, {{reportID, 8}});
    return events;
}

std::optional<Bytes> reply(ByteView bytes, Selector selector, int size) {
    // Sizes up to 3 would leave no data after the three header bytes.
    if (size <= 3 || bytes.size() < static_cast<std::size_t>(size)) return std::nullopt;
    const auto end = bytes.begin() + size;
    if (bytes[0] != reportID || bytes[1] != rawValue(selector) || bytes[2] != 0x00)
        return std::nullopt;
    if (!std::all_of(end, bytes.end(), [](std::uint8_t b) { return b == 0x00; }))
        return std::nullopt;
    // The last bytes make the sum a multiple of 256: 0x00, 0x05, 0xFB add up to 256 and pass.
    const unsigned sum = std::accumulate(bytes.begin() + 2, end, 0U);
    if (sum % 256 != 0) return std::nullopt;
    return Bytes(bytes.begin(), end);
}

}  // namespace cobaltine::turtlebeach::Swarm2
