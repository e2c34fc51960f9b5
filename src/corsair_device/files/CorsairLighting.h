#pragma once
// CorsairLighting: the effect type ids of Corsair lighting, each with its effect kind and the
// admission number that decides whether a device may use it in a profile.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "peripherals/device/LightEffect.h"

namespace cobaltine::corsair::CorsairLighting {

struct Row {
    std::uint16_t type;
    LightEffect::Kind kind;
    std::optional<int> admission;  // none: never admitted
};

// The twelve rows, built once.
[[nodiscard]] const std::vector<Row>& all();
// Fixed, colour shift and breathing: admitted on every device.
[[nodiscard]] const std::set<int>& common();
// The row of a type id; none when the table has none.
[[nodiscard]] std::optional<Row> row(std::uint16_t type);
// The type has a row with an admission number that `admitted` holds.
[[nodiscard]] bool admits(std::uint16_t type, const std::set<int>& admitted);
// `common` with the admission numbers of the given types.
[[nodiscard]] std::set<int> admitted(const std::vector<std::uint16_t>& having);

}  // namespace cobaltine::corsair::CorsairLighting
