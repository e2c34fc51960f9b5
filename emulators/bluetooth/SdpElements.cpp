/*
 * Builds the byte form of service records from the inside out. Each builder returns a complete
 * element, header included, so a finished element can go into sequence() as an item, and the
 * record functions pair attribute ids with such finished values. attributeLists() then turns
 * records into one nested answer. Nothing is kept between calls.
 */
#include "emulators/bluetooth/SdpElements.h"

namespace cobaltine::SdpElements {

namespace sdp_elements {

// Type descriptors, shifted into the header's upper five bits.
constexpr std::uint8_t unsignedType = 1 << 3;
constexpr std::uint8_t uuidType = 3 << 3;
constexpr std::uint8_t textType = 4 << 3;
constexpr std::uint8_t sequenceType = 6 << 3;

// An element with a length in front of its data: one byte when it fits, else two.
Bytes withLength(std::uint8_t type, ByteView data) {
    // The low three header bits say how the length is written: 5 for one byte, 6 for two, high
    // byte first. A sequence of 300 data bytes starts 0x36 0x01 0x2C, one of 5 bytes starts 0x35
    // 0x05.
    Bytes bytes;
    if (data.size() <= 0xFF) {
        bytes = {static_cast<std::uint8_t>(type | 5), static_cast<std::uint8_t>(data.size())};
    } else {
        bytes = {static_cast<std::uint8_t>(type | 6), static_cast<std::uint8_t>(data.size() >> 8),
                 static_cast<std::uint8_t>(data.size() & 0xFF)};
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

}  // namespace sdp_elements

using namespace sdp_elements;

Bytes unsigned8(std::uint8_t value) {
    return {unsignedType | 0, value};
}

Bytes unsigned16(std::uint16_t value) {
    return {unsignedType | 1, static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value & 0xFF)};
}

Bytes uuid16(std::uint16_t value) {
    return {uuidType | 1, static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value & 0xFF)};
}

Bytes uuid128(ByteView bytes) {
    // Size index 4 promises 16 bytes and no length is written, so the caller must pass exactly 16,
    // in big-endian order.
    Bytes element{uuidType | 4};
    element.insert(element.end(), bytes.begin(), bytes.end());
    return element;
}

Bytes text(std::string_view bytes) {
    const Bytes data(bytes.begin(), bytes.end());
    return withLength(textType, data);
}

Bytes sequence(const std::vector<Bytes>& items) {
    Bytes data;
    for (const Bytes& item : items)
        data.insert(data.end(), item.begin(), item.end());
    return withLength(sequenceType, data);
}

Bytes attributeLists(const std::vector<Record>& records) {
    std::vector<Bytes> lists;
    for (const Record& record : records) {
        std::vector<Bytes> items;
        for (const auto& [id, value] : record) {
            // Only the id is encoded here; the value is already an element and goes in as it is.
            items.push_back(unsigned16(id));
            items.push_back(value);
        }
        lists.push_back(sequence(items));
    }
    return sequence(lists);
}

Record serviceRecord(const std::vector<Bytes>& classes, std::string_view name,
                     std::optional<std::uint8_t> channel) {
    Record record{{0x0001, sequence(classes)}};
    // The list names L2CAP, then RFCOMM with its channel. For channel 5 the second entry is 35 05
    // 19 00 03 08 05. It goes in before the name to keep the ids ascending.
    if (channel)
        record.emplace_back(0x0004, sequence({sequence({uuid16(0x0100)}),
                                              sequence({uuid16(0x0003), unsigned8(*channel)})}));
    record.emplace_back(0x0100, text(name));
    return record;
}

Record pnpRecord(std::uint16_t source, std::uint16_t vendor, std::uint16_t product,
                 std::uint16_t version) {
    // The source comes first in the parameters but last here, because its id is the highest.
    return {{0x0001, sequence({uuid16(0x1200)})},
            {0x0201, unsigned16(vendor)},
            {0x0202, unsigned16(product)},
            {0x0203, unsigned16(version)},
            {0x0205, unsigned16(source)}};
}

}  // namespace cobaltine::SdpElements
