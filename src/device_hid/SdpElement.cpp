/*
 * Decodes one element from the front of a byte view, calling itself for the elements of a list.
 * The header byte gives the type and how the size is stored; the size is checked against the bytes
 * left before any data is taken. A list's elements are decoded from its own data alone, so none
 * can reach past its parent. The caller's view moves only on success, so after a failure it still
 * stands at the element.
 */
#include "device_hid/SdpElement.h"

namespace cobaltine {

namespace sdp_element {

// The big-endian unsigned value of the first `count` bytes (at most 4).
std::uint32_t bigEndian(ByteView bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Which size indexes a type allows: 0-4 a fixed size of 1, 2, 4, 8 or 16 bytes, 5-7 a length
// of 1, 2 or 4 bytes in front of the data.
bool allows(SdpElement::Type type, std::uint8_t index) {
    using Type = SdpElement::Type;
    switch (type) {
        case Type::nil:
        case Type::boolean:
            return index == 0;
        case Type::unsignedInteger:
        case Type::signedInteger:
            return index <= 4;
        case Type::uuid:
            return index == 1 || index == 2 || index == 4;
        case Type::text:
        case Type::sequence:
        case Type::alternative:
        case Type::url:
            return index >= 5;
    }
    return false;
}

}  // namespace sdp_element

std::optional<SdpElement> SdpElement::decode(ByteView& bytes, int depth) {
    using namespace sdp_element;
    // The outermost element has depth 0, so 17 levels pass and an 18th is refused, which also
    // bounds the recursion.
    if (bytes.empty() || depth > deepest) return std::nullopt;
    const std::uint8_t header = bytes[0];
    const std::uint8_t descriptor = header >> 3;
    // Header 0x35 gives descriptor 6, a sequence, and index 5, one length byte.
    const std::uint8_t index = header & 0x07;
    if (descriptor > static_cast<std::uint8_t>(Type::url)) return std::nullopt;
    const auto type = static_cast<Type>(descriptor);
    if (!allows(type, index)) return std::nullopt;
    ByteView rest = bytes.subspan(1);

    std::size_t size = 0;
    // Index 0 means one byte for the other types, but nil has no data at all.
    if (type == Type::nil) {
        size = 0;
    } else if (index <= 4) {
        size = std::size_t{1} << index;
    } else {
        // Index 5, 6 or 7 gives 1, 2 or 4 length bytes, within what bigEndian() takes.
        const std::size_t lengthBytes = std::size_t{1} << (index - 5);
        if (rest.size() < lengthBytes) return std::nullopt;
        size = bigEndian(rest, lengthBytes);
        rest = rest.subspan(lengthBytes);
    }
    if (rest.size() < size) return std::nullopt;
    ByteView data = rest.first(size);

    SdpElement element{.type = type};
    if (element.isList()) {
        // Each pass uses up at least a header byte, so the loop ends; one malformed item fails the
        // whole list.
        while (!data.empty()) {
            auto item = decode(data, depth + 1);
            if (!item) return std::nullopt;
            element.items.push_back(std::move(*item));
        }
    } else {
        element.value.assign(data.begin(), data.end());
    }
    bytes = rest.subspan(size);
    return element;
}

std::optional<std::int64_t> SdpElement::number() const {
    // decode() lets 16-byte integers through; they have no value here.
    if ((type != Type::unsignedInteger && type != Type::signedInteger) || value.empty() ||
        value.size() > 8)
        return std::nullopt;
    std::uint64_t raw = 0;
    for (const std::uint8_t b : value)
        raw = (raw << 8) | b;
    if (type == Type::unsignedInteger) {
        // A top bit set in 8 unsigned bytes is more than int64_t holds.
        if (value.size() == 8 && (raw >> 63) != 0) return std::nullopt;
        return static_cast<std::int64_t>(raw);
    }
    // Sign-extend from the element's width.
    const unsigned bits = static_cast<unsigned>(value.size() * 8);
    // The single byte FE has bit 7 set, so all bits from 8 up are filled and the result is -2. At
    // 64 bits there is nothing to fill, and a shift by 64 would be undefined.
    if (bits < 64 && (raw >> (bits - 1)) != 0) raw |= ~std::uint64_t{0} << bits;
    return static_cast<std::int64_t>(raw);
}

}  // namespace cobaltine
