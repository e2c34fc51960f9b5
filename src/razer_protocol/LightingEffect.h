#pragma once
// LightingEffect: the effects a Razer lighting zone runs, and their parameter bytes, which the
// wired lighting commands and the Bluetooth LE lighting commands both carry:
//
//   effect id, mode, speed, colour count, colours (3 bytes each)
//
// (off, spectrum and wave are shorter). Speeds are raw device bytes; each kind with a speed
// offers a list of them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "peripherals/Bytes.h"
#include "peripherals/EnumNames.h"
#include "peripherals/JsonDecoded.h"
#include "peripherals/device/RGB.h"
#include "razer_protocol/EffectColors.h"

namespace cobaltine::razer {

class LightingEffect {
  public:
    enum class Kind { off, fixed, breathing, spectrum, wave, reactive, starlight };

    // The kinds a device class offers, and whether it lets the user pick colours.
    struct Options {
        std::vector<Kind> kinds;
        bool hasColorChoice = false;

        static Options mouse();
        static Options keyboard();

        friend bool operator==(const Options&, const Options&) = default;
    };

    static constexpr RGB defaultColor{255, 0, 0};
    static constexpr std::array<std::uint8_t, 12> waveSpeeds{255, 200, 160, 128, 100, 80,
                                                             64,  50,  40,  30,  20,  12};
    static constexpr std::uint8_t waveSpeed = 40;
    static constexpr std::array<std::uint8_t, 4> reactiveSpeeds{1, 2, 3, 4};
    static constexpr std::uint8_t reactiveSpeed = 2;
    static constexpr std::array<std::uint8_t, 3> starlightSpeeds{3, 2, 1};
    static constexpr std::uint8_t starlightSpeed = 2;
    static constexpr std::size_t longestParameters = 10;  // two colours

    static LightingEffect off() { return {Kind::off}; }
    static LightingEffect fixed(RGB color) { return {Kind::fixed, EffectColors::one(color)}; }
    static LightingEffect breathing(EffectColors colors) { return {Kind::breathing, colors}; }
    static LightingEffect spectrum() { return {Kind::spectrum}; }
    static LightingEffect wave(std::uint8_t speed, bool reversed) {
        return {Kind::wave, EffectColors::random(), speed, reversed};
    }
    static LightingEffect reactive(RGB color, std::uint8_t speed) {
        return {Kind::reactive, EffectColors::one(color), speed};
    }
    static LightingEffect starlight(EffectColors colors, std::uint8_t speed) {
        return {Kind::starlight, colors, speed};
    }

    // The effect of a kind with the given colours and the default speeds; fixed and reactive
    // take the first colour, or the default colour when there is none.
    [[nodiscard]] static LightingEffect of(Kind kind, EffectColors colors);

    // The effect of parameter bytes (zero-padded to 10), or none.
    [[nodiscard]] static std::optional<LightingEffect> fromParameters(ByteView parameters);
    // 1 to 10 bytes.
    [[nodiscard]] Bytes parameters() const;

    [[nodiscard]] Kind kind() const { return kind_; }
    // fixed and reactive: their colour as `one`; breathing and starlight: their colours.
    [[nodiscard]] std::optional<EffectColors> colors() const;
    // wave, reactive and starlight.
    [[nodiscard]] std::optional<std::uint8_t> speed() const;
    // A wave running the other way.
    [[nodiscard]] bool isReversed() const { return reversed_; }
    // The kind's speed list (empty for kinds without a speed).
    [[nodiscard]] std::span<const std::uint8_t> speeds() const { return speeds(kind_); }
    [[nodiscard]] static std::span<const std::uint8_t> speeds(Kind kind);
    // The position of the speed in the list: exact, else the nearest entry (the earlier one on
    // a tie). None for kinds without a speed.
    [[nodiscard]] std::optional<int> step() const;
    // A wave whose speed is neither 0 nor listed.
    [[nodiscard]] bool hasUnlistedSpeed() const;

    // The same effect with its speed replaced; kinds without a speed stay unchanged.
    [[nodiscard]] LightingEffect withSpeed(std::uint8_t speed) const;
    // breathing and starlight take the colours; fixed and reactive take the first colour and
    // stay unchanged for random; other kinds stay unchanged.
    [[nodiscard]] LightingEffect withColors(EffectColors colors) const;

    // The stored form: the list of parameter bytes.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // The parameter list, or the older keyed form ({"wave": {"speed": 40, "reversed": true}},
    // {"fixed": {"_0": {"red": ...}}}).
    [[nodiscard]] static JsonDecoded<LightingEffect> fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const LightingEffect&, const LightingEffect&) = default;

  private:
    LightingEffect(Kind kind, EffectColors colors = EffectColors::random(), std::uint8_t speed = 0,
                   bool reversed = false)
        : kind_(kind), colors_(colors), speed_(speed), reversed_(reversed) {}

    // Unused payload fields keep their neutral values, so equality is by case and payload.
    Kind kind_;
    EffectColors colors_;
    std::uint8_t speed_;
    bool reversed_;
};

}  // namespace cobaltine::razer

namespace cobaltine {

template <>
struct EnumNames<razer::LightingEffect::Kind> {
    using K = razer::LightingEffect::Kind;
    static constexpr std::array cases{
        NamedCase{K::off, "off"},
        NamedCase{K::fixed, "fixed"},
        NamedCase{K::breathing, "breathing"},
        NamedCase{K::spectrum, "spectrum"},
        NamedCase{K::wave, "wave"},
        NamedCase{K::reactive, "reactive"},
        NamedCase{K::starlight, "starlight"},
    };
};

}  // namespace cobaltine
