/*
 * Turns a zone byte into readable text and rebuilds a zone from its stored number, with unnamed
 * bytes accepted both ways.
 */
#include "razer_protocol/LightingZone.h"

#include <string_view>

namespace cobaltine::razer {

namespace {
// Matched to allCases by index, so both arrays must keep the same order: entry 2 names zone 0x04.
constexpr std::array<std::string_view, 7> names{"general", "wheel", "logo", "backlight",
                                                "base",    "right", "left"};
}  // namespace

std::string LightingZone::description() const {
    for (std::size_t i = 0; i < allCases.size(); ++i)
        if (allCases[i] == *this) return std::string(names[i]);
    return std::to_string(rawValue);
}

JsonDecoded<LightingZone> LightingZone::fromJson(const nlohmann::ordered_json& json) {
    const auto value = json::integer(json, 0, 255);
    if (!value) return std::unexpected(value.error());
    return LightingZone{static_cast<std::uint8_t>(*value)};
}

}  // namespace cobaltine::razer
