#pragma once
// LightZone: one lighting zone of a device: the driver's zone number and where it sits.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>

#include "peripherals/EnumNames.h"

namespace cobaltine {

struct LightZone {
    enum class Place { general, wheel, logo, backlight, base, right, left };

    explicit LightZone(int id, std::optional<Place> place = std::nullopt) : id(id), place(place) {}

    int id = 0;                  // the driver's zone number
    std::optional<Place> place;  // none when the zone has no named place

    friend bool operator==(const LightZone&, const LightZone&) = default;
};

template <>
struct EnumNames<LightZone::Place> {
    static constexpr std::array cases{
        NamedCase{LightZone::Place::general, "general"},
        NamedCase{LightZone::Place::wheel, "wheel"},
        NamedCase{LightZone::Place::logo, "logo"},
        NamedCase{LightZone::Place::backlight, "backlight"},
        NamedCase{LightZone::Place::base, "base"},
        NamedCase{LightZone::Place::right, "right"},
        NamedCase{LightZone::Place::left, "left"},
    };
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::LightZone> {
    std::size_t operator()(const cobaltine::LightZone& zone) const noexcept {
        const std::size_t place =
            zone.place ? cobaltine::caseIndex(*zone.place) + 1 : 0;  // 0 for no place
        return std::hash<int>{}(zone.id) * 31 + place;
    }
};
