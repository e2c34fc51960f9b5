/*
 * Translates between the raw light block and a LightEffect. The kinds table is searched in both
 * directions, and options() says which kinds carry colours and speeds. effect() reads the speed
 * and colour bytes only where the kind's option has them, while set() makes all its checks against
 * the same options before it writes.
 */
#include "turtle_beach_device/protocol/KoneLight.h"

#include <algorithm>

#include "peripherals/device/EffectSpeed.h"

namespace cobaltine::turtlebeach::Kone {

namespace {

// Byte 4 holds 1 to 11 for the speed indexes 0 to 10, so this count is also the highest byte value
// effect() accepts.
constexpr int lightSpeedCount = 11;
constexpr int lightInitialSpeed = 5;
constexpr std::uint8_t lightBatteryCode = 0x0A;

// The pointer stays valid after the return because options() hands out one static list that is
// never rebuilt.
const EffectOption* lightOptionOf(LightEffect::Kind kind) {
    for (const EffectOption& option : Light::options())
        if (option.kind() == kind) return &option;
    return nullptr;
}

RGB lightColorAt(const std::array<std::uint8_t, Light::length>& bytes, std::size_t at) {
    return RGB{bytes[at], bytes[at + 1], bytes[at + 2]};
}

void putLightColor(std::array<std::uint8_t, Light::length>& bytes, std::size_t at,
                   const RGB& color) {
    bytes[at] = color.red;
    bytes[at + 1] = color.green;
    bytes[at + 2] = color.blue;
}

}  // namespace

std::optional<LightEffect::Kind> Light::kind(std::uint8_t code) {
    for (const auto& [listed, kind] : kinds)
        if (listed == code) return kind;
    return std::nullopt;
}

std::optional<std::uint8_t> Light::code(LightEffect::Kind kind) {
    for (const auto& [code, listed] : kinds)
        if (listed == kind) return code;
    return std::nullopt;
}

const std::vector<EffectOption>& Light::options() {
    static const std::vector<EffectOption> list = [] {
        using K = LightEffect::Kind;
        const std::vector<EffectPalette> colors{EffectPalette::colors(1), EffectPalette::colors(2)};
        const auto speeds = EffectSpeed::scale(lightSpeedCount, EffectPace::speed);
        auto option = [&](K kind, bool hasColors, bool hasSpeeds) {
            return EffectOption(kind, hasColors ? colors : std::vector<EffectPalette>{},
                                hasSpeeds ? speeds : std::vector<EffectSpeed>{}, lightInitialSpeed,
                                EffectPace::speed, false, false);
        };
        return std::vector<EffectOption>{
            option(K::off, false, false),       option(K::fixed, true, false),
            option(K::breathing, true, true),   option(K::heartbeat, true, true),
            option(K::wave, false, true),       option(K::blinking, true, true),
            option(K::automatic, false, false), option(K::battery, false, false),
        };
    }();
    return list;
}

// Both bounds are inclusive and count from the start of the light block, so byte 0, the effect
// code, is in neither range.
const std::map<std::uint8_t, ClosedRange>& Light::selfDriven() {
    static const std::map<std::uint8_t, ClosedRange> ranges{{0x09, {5, 10}},
                                                            {lightBatteryCode, {1, 10}}};
    return ranges;
}

std::optional<LightEffect> Light::effect() const {
    const auto found = kind(bytes[0]);
    if (!found) return std::nullopt;
    const EffectOption* option = lightOptionOf(*found);
    LightEffect effect(*found);
    if (option && !option->palettes().empty()) {
        const RGB first = lightColorAt(bytes, 5);
        const RGB second = lightColorAt(bytes, 8);
        // Equal zone colours collapse into one, the counterpart of set(), which writes a single
        // colour to both zones.
        effect.colors = first == second ? std::vector<RGB>{first} : std::vector<RGB>{first, second};
    }
    // A speed byte of 0 or above 11 leaves the speed unset; a byte of 6 gives index 5.
    if (option && !option->speeds().empty() && bytes[4] >= 1 && bytes[4] <= lightSpeedCount)
        effect.speed = bytes[4] - 1;
    return effect;
}

bool Light::set(const LightEffect& effect, const std::set<int>& zones) {
    const auto effectCode = code(effect.kind);
    if (!effectCode) return false;
    const auto& all = options();
    const auto option = std::find_if(all.begin(), all.end(),
                                     [&](const EffectOption& o) { return o.accepts(effect); });
    if (option == all.end() || effect.isReversed) return false;
    const auto speedCount = static_cast<int>(option->speeds().size());
    // For a kind without speeds the count is 0, so any speed given is refused here.
    if (effect.speed && (*effect.speed < 0 || *effect.speed >= speedCount)) return false;
    if (zones != std::set<int>{0, 1}) return false;

    bytes[0] = *effectCode;
    // The other effects leave byte 3 alone, so a change away from battery keeps the 100 written
    // here.
    if (*effectCode == lightBatteryCode) bytes[3] = 100;
    // An effect without a speed keeps the old byte 4, and one without colours keeps bytes 5 to 10.
    if (effect.speed && speedCount > 0) bytes[4] = static_cast<std::uint8_t>(*effect.speed + 1);
    if (!effect.colors.empty()) {
        putLightColor(bytes, 5, effect.colors[0]);
        putLightColor(bytes, 8, effect.colors.size() > 1 ? effect.colors[1] : effect.colors[0]);
    }
    return true;
}

}  // namespace cobaltine::turtlebeach::Kone
