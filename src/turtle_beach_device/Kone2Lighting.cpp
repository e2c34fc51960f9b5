// The Kone II's lighting: one effect with its colours, speed and brightness in each profile's
// settings block, shown as three zones that always carry the same effect and changed only for
// all three at once.
#include <algorithm>
#include <set>

#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/protocol/Kone2Light.h"

namespace cobaltine::turtlebeach {

namespace {

namespace kone2Lighting {

// relight compares against the literal ids 0, 1 and 2, so a change to this count has to be made
// there too.
constexpr int zoneCount = 3;

// Adding 127, about half of 255, rounds to the nearest percent instead of down. Raw 127 and raw
// 128 both show as 50.
int shownPercentage(int raw) {
    return (raw * 100 + 127) / 255;
}

// Rounds to the nearest raw step: 50 percent gives (12750 + 50) / 100 = 128, which shownPercentage
// turns back into 50. The input must already be within 0 to 100, or the cast would cut off high
// bits.
std::uint8_t rawBrightness(int percentage) {
    return static_cast<std::uint8_t>((percentage * 255 + 50) / 100);
}

}  // namespace kone2Lighting

}  // namespace

Result<LightingState> Kone2Mouse::lightingState() {
    using namespace kone2Lighting;
    const auto block = activeSettings();
    if (!block) return fail(block.error());
    const auto effect = Kone2::Light::effect(*block);
    std::vector<LightingState::Zone> zones;
    for (int id = 0; id < zoneCount; ++id)
        zones.emplace_back(LightZone{id, std::nullopt}, std::nullopt, effect,
                           Kone2::Light::options());
    return LightingState(std::move(zones),
                         Adjustable(shownPercentage((*block)[Kone2::Settings::brightnessByte]),
                                    ClosedRange{0, 100}, 1, Adjustable::Unit::portion),
                         false, (*block)[Kone2::Settings::profileByte] + 1, true);
}

// Shared path of both setters. The edit is captured by reference, so it is only valid while this
// call runs; its false result becomes `invalidValue`.
Status Kone2Mouse::relight(const std::vector<LightZone>& zones, std::optional<int> profile,
                           const std::function<bool(Bytes&)>& edit) {
    // The set drops repeated ids, so zones 0, 1, 1, 2 pass while 0, 1 alone or an additional 3 is
    // refused.
    std::set<int> ids;
    for (const LightZone& zone : zones)
        ids.insert(zone.id);
    if (ids != std::set<int>{0, 1, 2}) return fail(PeripheralError::invalidValue);
    return change([profile, &edit](Bytes& block) -> Status {
        // The block stores its profile from 0 and callers count from 1. A caller that names no
        // profile skips this test and edits whichever block change supplies.
        if (profile && *profile != block[Kone2::Settings::profileByte] + 1)
            return fail(PeripheralError::stale);
        if (!edit(block)) return fail(PeripheralError::invalidValue);
        return ok();
    });
}

Status Kone2Mouse::setBrightness(int value, const std::vector<LightZone>& zones,
                                 std::optional<int> profile) {
    using namespace kone2Lighting;
    return relight(zones, profile, [value](Bytes& block) {
        if (value < 0 || value > 100) return false;
        // A value that already matches the shown one leaves the raw byte alone. Raw 127 shows as
        // 50, so setting 50 keeps 127 and does not rewrite it as 128.
        if (value == shownPercentage(block[Kone2::Settings::brightnessByte])) return true;
        block[Kone2::Settings::brightnessByte] = rawBrightness(value);
        block = Kone2::sealed(block);
        return true;
    });
}

Status Kone2Mouse::setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                             std::optional<int> profile) {
    return relight(zones, profile, [&effect](Bytes& block) {
        const auto& options = Kone2::Light::options();
        if (std::ranges::none_of(options,
                                 [&effect](const EffectOption& o) { return o.accepts(effect); }))
            return false;
        // An effect that an option accepts can still be refused by set, and that false also ends
        // as `invalidValue`.
        return Kone2::Light::set(effect, block);
    });
}

}  // namespace cobaltine::turtlebeach
