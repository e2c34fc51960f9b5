/*
 * Converts a colour to and from a JSON object with one integer per channel. Reading stops at the
 * first missing or invalid channel and returns its error, so no partly read colour gets out.
 */
#include "peripherals/device/RGB.h"

#include <array>
#include <utility>

namespace cobaltine {

nlohmann::ordered_json RGB::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["red"] = red;
    json["green"] = green;
    json["blue"] = blue;
    return json;
}

JsonDecoded<RGB> RGB::fromJson(const nlohmann::ordered_json& json) {
    RGB color;
    for (auto [key, channel] :
         std::array{std::pair{"red", &color.red}, std::pair{"green", &color.green},
                    std::pair{"blue", &color.blue}}) {
        const auto member = json::member(json, key);
        if (!member) return std::unexpected(member.error());
        // This range makes the cast to 8 bits lossless: 256 is refused, not wrapped to 0.
        const auto value = json::integer(**member, 0, 255);
        if (!value) return std::unexpected(value.error().within(key));
        *channel = static_cast<std::uint8_t>(*value);
    }
    return color;
}

}  // namespace cobaltine
