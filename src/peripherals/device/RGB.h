#pragma once
// RGB: a colour of three 8-bit channels.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "peripherals/JsonDecoded.h"

namespace cobaltine {

struct RGB {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // {"red": r, "green": g, "blue": b}
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // All three channels are required, each an integer 0 to 255.
    [[nodiscard]] static JsonDecoded<RGB> fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const RGB&, const RGB&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::RGB> {
    std::size_t operator()(const cobaltine::RGB& c) const noexcept {
        return std::hash<std::uint32_t>{}(std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 |
                                          c.blue);
    }
};
