#pragma once
// ZoneName: how the lighting editor names a zone: by its place, or by its position.
#include <variant>

#include "peripherals/device/LightZone.h"

namespace cobaltine {

struct ZoneName {
    std::variant<LightZone::Place, int> name;  // place, or numbered (from 1)

    [[nodiscard]] static ZoneName place(LightZone::Place place) { return {place}; }
    [[nodiscard]] static ZoneName numbered(int position) { return {position}; }

    friend bool operator==(const ZoneName&, const ZoneName&) = default;
};

}  // namespace cobaltine
