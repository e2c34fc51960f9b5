/*
 * Converts between raw property numbers and typed values, answering with an empty optional when
 * the input is out of range. The ranges are checked before the casts, because a cast to an enum
 * would accept other numbers too.
 */
#include "corsair_device/protocol/BragiValues.h"

namespace cobaltine::corsair::Bragi {

int hertz(Rate rate) {
    // Raw 1 shifts by 0 and gives 125, raw 4 gives 125 << 3 = 1000, raw 7 gives 8000. A raw value
    // of 0 would shift by -1, which is undefined.
    return 125 << (static_cast<int>(rate) - 1);
}

std::optional<Rate> rateFromRaw(std::uint32_t raw) {
    if (raw < 1 || raw > 7) return std::nullopt;
    return static_cast<Rate>(raw);
}

std::optional<Rate> rateFromHertz(int hertzWanted) {
    for (std::uint32_t raw = 1; raw <= 7; ++raw)
        if (hertz(static_cast<Rate>(raw)) == hertzWanted) return static_cast<Rate>(raw);
    return std::nullopt;
}

std::optional<Stage> stageFromRaw(std::uint32_t raw) {
    if (raw > 4) return std::nullopt;
    return static_cast<Stage>(raw);
}

std::vector<Stage> StageMask::enabled() const {
    std::vector<Stage> stages;
    for (std::uint32_t raw = 0; raw <= 4; ++raw)
        if (bits & (1U << raw)) stages.push_back(static_cast<Stage>(raw));
    return stages;
}

std::optional<StageMask> StageMask::enabling(const std::vector<Stage>& stages) const {
    // Refused so that a new mask has at least one of the five stages enabled.
    if (stages.empty()) return std::nullopt;
    std::uint32_t low = 0;
    for (const Stage stage : stages)
        low |= 1U << static_cast<std::uint32_t>(stage);
    // With bits 0x25 and the second and third stages, low is 0x06 and the result 0x26.
    return StageMask{.bits = (bits & ~0x1FU) | low};
}

std::optional<LiftOff> liftOffFromRaw(std::uint32_t raw) {
    if (raw < 2 || raw > 4) return std::nullopt;
    return static_cast<LiftOff>(raw);
}

Property property(Toggle toggle) {
    switch (toggle) {
        case Toggle::sleepEnabled:
            return Property::sleepEnabled;
        case Toggle::saving:
            return Property::saving;
        case Toggle::motionSaving:
            return Property::motionSaving;
        case Toggle::angleSnapping:
            return Property::angleSnapping;
        case Toggle::motionSync:
            return Property::motionSync;
        case Toggle::rippleControl:
            return Property::rippleControl;
        case Toggle::winLock:
            return Property::winLock;
    }
    return Property::winLock;
}

std::optional<Brightness> Brightness::make(int percent, int step) {
    // Step is checked before the remainder, which avoids dividing by zero. 50 with step 20 leaves
    // 10 and is refused.
    if (percent < 0 || percent > 100 || step < 1 || percent % step != 0) return std::nullopt;
    return Brightness(percent);
}

}  // namespace cobaltine::corsair::Bragi
