#pragma once
// LightingZone: a lighting zone id of a Razer device. Every byte is a zone; seven are known by
// name.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "peripherals/JsonDecoded.h"

namespace cobaltine::razer {

struct LightingZone {
    std::uint8_t rawValue = 0;

    static const LightingZone general;
    static const LightingZone wheel;
    static const LightingZone logo;
    static const LightingZone backlight;
    static const LightingZone base;
    static const LightingZone right;
    static const LightingZone left;

    // The known zones in order.
    static const std::array<LightingZone, 7> allCases;

    // The known zone's name, or the raw value in decimal ("3").
    [[nodiscard]] std::string description() const;

    // The stored form is the raw value as a single number.
    [[nodiscard]] nlohmann::ordered_json toJson() const { return rawValue; }
    [[nodiscard]] static JsonDecoded<LightingZone> fromJson(const nlohmann::ordered_json& json);

    friend constexpr auto operator<=>(const LightingZone&, const LightingZone&) = default;
};

inline constexpr LightingZone LightingZone::general{0x00};
inline constexpr LightingZone LightingZone::wheel{0x01};
inline constexpr LightingZone LightingZone::logo{0x04};
inline constexpr LightingZone LightingZone::backlight{0x05};
inline constexpr LightingZone LightingZone::base{0x0A};
inline constexpr LightingZone LightingZone::right{0x10};
inline constexpr LightingZone LightingZone::left{0x11};
inline constexpr std::array<LightingZone, 7> LightingZone::allCases{general, wheel, logo, backlight,
                                                                    base,    right, left};

}  // namespace cobaltine::razer

template <>
struct std::hash<cobaltine::razer::LightingZone> {
    std::size_t operator()(const cobaltine::razer::LightingZone& zone) const noexcept {
        return zone.rawValue;
    }
};
