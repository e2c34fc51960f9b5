/*
 * Translates between a LightEffect and the lighting bytes of a settings block. The kinds table
 * supplies the effect code and options() the palettes and speeds, so a kind needs a row in both
 * before it can be written. Reading is lenient and drops a speed out of range, while set refuses
 * the whole effect, and it finishes its checks before the first write.
 */
#include "turtle_beach_device/protocol/Kone2Light.h"

#include <algorithm>

#include "turtle_beach_device/protocol/Kone2.h"

namespace cobaltine::turtlebeach::Kone2::Light {

namespace {

constexpr int kone2SpeedCount = 11;
constexpr int kone2InitialSpeed = 5;

// The pointer leads into the static list of options(), so it stays valid; null means the kind is
// not offered.
const EffectOption* kone2OptionOf(LightEffect::Kind kind) {
    const auto& all = options();
    const auto found = std::ranges::find_if(all, [kind](const EffectOption& option) {
        return option.kind() == kind;
    });
    return found == all.end() ? nullptr : &*found;
}

RGB kone2ColorAt(ByteView bytes, std::size_t at) {
    return RGB{bytes[at], bytes[at + 1], bytes[at + 2]};
}

}  // namespace

const std::vector<EffectOption>& options() {
    static const std::vector<EffectOption> list = [] {
        using K = LightEffect::Kind;
        // The block has three colour slots, hence palettes of one, two or three colours.
        const std::vector<EffectPalette> colors{
            EffectPalette::colors(1), EffectPalette::colors(2), EffectPalette::colors(3)};
        const auto speeds = EffectSpeed::scale(kone2SpeedCount, EffectPace::speed);
        auto option = [&](K kind, bool hasColors, bool hasSpeeds) {
            return EffectOption(kind, hasColors ? colors : std::vector<EffectPalette>{},
                                hasSpeeds ? speeds : std::vector<EffectSpeed>{},
                                kone2InitialSpeed, EffectPace::speed, false, false);
        };
        return std::vector<EffectOption>{
            option(K::off, false, false),       option(K::fixed, true, false),
            option(K::blinking, true, true),    option(K::breathing, true, true),
            option(K::heartbeat, true, true),   option(K::automatic, false, false),
            option(K::wave, false, true),
        };
    }();
    return list;
}

std::optional<LightEffect> effect(ByteView settings) {
    if (settings.size() < Settings::size) return std::nullopt;
    const auto code = settings[Settings::effectByte];
    const auto listed = std::ranges::find_if(kinds, [code](const auto& pair) {
        return pair.second == code;
    });
    if (listed == kinds.end()) return std::nullopt;
    const EffectOption* option = kone2OptionOf(listed->first);
    LightEffect read(listed->first);
    // Colours are read only for kinds that take them, so bytes left by an earlier effect do not
    // show up under off or wave.
    if (option && !option->palettes().empty()) {
        std::vector<RGB> colors;
        for (const std::size_t at : Settings::colorBytes)
            colors.push_back(kone2ColorAt(settings, at));
        // set stores a single colour in all three slots, so three equal slots collapse to one. Two
        // colours A and B are stored as A, B, B and come back as three.
        read.colors = colors[0] == colors[1] && colors[1] == colors[2]
                          ? std::vector<RGB>{colors[0]}
                          : colors;
    }
    const int speed = settings[Settings::speedByte];
    // Stored values 1 to 11 become the indices 0 to 10; with other values the effect is still
    // returned, but without a speed.
    if (option && !option->speeds().empty() && speed >= 1 && speed <= kone2SpeedCount)
        read.speed = speed - 1;
    return read;
}

bool set(const LightEffect& effect, Bytes& settings) {
    if (settings.size() < Settings::size) return false;
    const auto listed = std::ranges::find_if(kinds, [&effect](const auto& pair) {
        return pair.first == effect.kind;
    });
    if (listed == kinds.end() || effect.isReversed) return false;
    const auto& all = options();
    const auto option = std::ranges::find_if(
        all, [&effect](const EffectOption& candidate) { return candidate.accepts(effect); });
    if (option == all.end()) return false;
    const auto speedCount = static_cast<int>(option->speeds().size());
    // A kind without speeds has a count of 0, so a speed given for it is refused here. With 11
    // speeds, index 10 passes and 11 does not.
    if (effect.speed && (*effect.speed < 0 || *effect.speed >= speedCount)) return false;

    settings[Settings::effectByte] = listed->second;
    // Resealing after each step keeps the trailer in line with the bytes written so far.
    settings = sealed(settings);
    // Without a speed in the effect, the speed byte keeps its old value.
    if (effect.speed) {
        settings[Settings::speedByte] = static_cast<std::uint8_t>(*effect.speed + 1);
        settings = sealed(settings);
    }
    if (!effect.colors.empty()) {
        for (std::size_t slot = 0; slot < Settings::colorBytes.size(); ++slot) {
            // The last colour repeats when there are fewer than three, so no slot keeps a colour
            // of the previous effect.
            const RGB& color = effect.colors[std::min(slot, effect.colors.size() - 1)];
            const std::size_t at = Settings::colorBytes[slot];
            settings[at] = color.red;
            settings[at + 1] = color.green;
            settings[at + 2] = color.blue;
            settings = sealed(settings);
        }
    }
    return true;
}

}  // namespace cobaltine::turtlebeach::Kone2::Light
