/*
 * Normalises the class texts of a service record and turns raw UUID bytes into the same upper-case
 * form, so that both can be compared as strings. UUIDs built on the Base UUID come out in short
 * form.
 */
#include "peripherals/contract/ClassicService.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

namespace cobaltine {

namespace classic_service {

// Bytes 4 to 15 of every UUID of the Bluetooth Base UUID.
constexpr std::array<std::uint8_t, 12> baseTail{0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

// Two digits per byte keep leading zeros, so the text length follows from the byte count.
std::string hexOf(ByteView bytes) {
    std::string text;
    for (const std::uint8_t b : bytes)
        text += fmt::format("{:02X}", b);
    return text;
}

// The short form of the first four bytes of a UUID of the Base UUID's family.
std::string fourBytes(ByteView bytes) {
    // Needs at least four bytes. 00 00 11 01 gives "1101", while 00 01 11 01 gives "00011101".
    return bytes[0] == 0 && bytes[1] == 0 ? hexOf(bytes.subspan(2, 2)) : hexOf(bytes.first(4));
}

}  // namespace classic_service

ClassicService::ClassicService(std::vector<std::string> classes, std::string name,
                               std::optional<int> channel)
    : classes(std::move(classes)), name(std::move(name)), channel(channel) {
    // Works on the member through this->, as the parameter was moved from.
    for (std::string& c : this->classes)
        std::transform(c.begin(), c.end(), c.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
}

std::optional<std::string> ClassicService::text(ByteView uuid) {
    using namespace classic_service;
    switch (uuid.size()) {
        case 2:
            return hexOf(uuid);
        case 4:
            return fourBytes(uuid);
        case 16:
            // Bytes 4 to 15 decide whether the UUID can be shortened; otherwise it is written in
            // full as 8-4-4-4-12 digits.
            if (std::equal(baseTail.begin(), baseTail.end(), uuid.begin() + 4))
                return fourBytes(uuid);
            return hexOf(uuid.first(4)) + "-" + hexOf(uuid.subspan(4, 2)) + "-" +
                   hexOf(uuid.subspan(6, 2)) + "-" + hexOf(uuid.subspan(8, 2)) + "-" +
                   hexOf(uuid.subspan(10, 6));
        default:
            // A size other than 2, 4 or 16 bytes has no text form.
            return std::nullopt;
    }
}

}  // namespace cobaltine
