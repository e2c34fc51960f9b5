/*
 * Looks up lighting effects by type id in one fixed table and decides whether a set of admission
 * numbers lets a type be used. A caller builds that set with admitted, from the types a device
 * has, and then asks admits about single types.
 */
#include "corsair_device/files/CorsairLighting.h"

namespace cobaltine::corsair::CorsairLighting {

const std::vector<Row>& all() {
    using K = LightEffect::Kind;
    // Spectrum has two rows, with numbers 0 and 15, so a kind does not identify a row; the type id
    // does. Rain has no number, so admits refuses it whatever the set holds.
    static const std::vector<Row> rows{
        {0x0065, K::spectrum, 0},        {0x207E, K::fixed, 1},
        {0x0022, K::watercolor, 2},      {0xAB87, K::spiralRainbow, 3},
        {0xA5FA, K::colorShift, 4},      {0xAD4F, K::breathing, 5},
        {0x7BFF, K::colorWave, 6},       {0xB94C, K::wave, 7},
        {0xB1F9, K::reactive, 8},        {0x09A2, K::ripple, 9},
        {0xA07E, K::rain, std::nullopt}, {0xA402, K::spectrum, 15},
    };
    return rows;
}

const std::set<int>& common() {
    static const std::set<int> numbers{1, 4, 5};
    return numbers;
}

std::optional<Row> row(std::uint16_t type) {
    for (const Row& candidate : all())
        if (candidate.type == type) return candidate;
    return std::nullopt;
}

bool admits(std::uint16_t type, const std::set<int>& admitted) {
    const auto found = row(type);
    return found && found->admission && admitted.contains(*found->admission);
}

std::set<int> admitted(const std::vector<std::uint16_t>& having) {
    // Starts from a copy of the shared set. Given only 0xB94C, the result is 1, 4, 5 and 7;
    // unknown types add nothing.
    std::set<int> numbers = common();
    for (const std::uint16_t type : having)
        if (const auto found = row(type); found && found->admission)
            numbers.insert(*found->admission);
    return numbers;
}

}  // namespace cobaltine::corsair::CorsairLighting
