#pragma once
// ClassicService: one service record of a paired classic Bluetooth device: its service classes
// as UUID texts, its name and its RFCOMM channel.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine {

struct ClassicService {
    // The service class of the Serial Port profile.
    static constexpr const char* serialPort = "1101";

    // Upper-cases the classes.
    ClassicService(std::vector<std::string> classes, std::string name, std::optional<int> channel);

    std::vector<std::string> classes;  // service class UUID texts, upper case
    std::string name;                  // empty when the record has none
    std::optional<int> channel;        // the RFCOMM channel, none when the record has none

    // A UUID's bytes as text: the 16-bit short form ("1101") for 2 bytes, for 4 bytes with two
    // leading zero bytes and for a Base UUID of 16 bytes whose upper bytes are zero; else the
    // 32-bit form, else the 8-4-4-4-12 form. None for any other length.
    [[nodiscard]] static std::optional<std::string> text(ByteView uuid);

    friend bool operator==(const ClassicService&, const ClassicService&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::ClassicService> {
    std::size_t operator()(const cobaltine::ClassicService& service) const noexcept {
        std::size_t seed = std::hash<std::string>{}(service.name);
        for (const std::string& c : service.classes)
            seed = seed * 31 + std::hash<std::string>{}(c);
        return seed * 31 + std::hash<int>{}(service.channel.value_or(-1));
    }
};
