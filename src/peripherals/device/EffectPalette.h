#pragma once
// EffectPalette: how many colours an effect takes: exactly n, or none because the device picks
// them (random). It is the Palette of EffectOption, kept in a header of its own because
// LightEffect names it too.
#include <cstddef>
#include <functional>
#include <optional>

namespace cobaltine {

class EffectPalette {
  public:
    [[nodiscard]] static constexpr EffectPalette colors(int count) { return EffectPalette(count); }
    static const EffectPalette random;

    [[nodiscard]] constexpr bool isRandom() const { return !count_.has_value(); }
    // The number of colours; none for random.
    [[nodiscard]] constexpr std::optional<int> colorCount() const { return count_; }
    // Whether an effect with n colours fits: random fits 0 colours, colors(k) fits k >= 1.
    [[nodiscard]] constexpr bool fits(int n) const {
        return count_ ? (n >= 1 && n == *count_) : n == 0;
    }

    friend constexpr bool operator==(const EffectPalette&, const EffectPalette&) = default;

  private:
    constexpr explicit EffectPalette(std::optional<int> count) : count_(count) {}
    std::optional<int> count_;
};

inline constexpr EffectPalette EffectPalette::random{std::nullopt};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::EffectPalette> {
    std::size_t operator()(const cobaltine::EffectPalette& palette) const noexcept {
        const auto count = palette.colorCount();
        return count ? std::hash<int>{}(*count) * 2 + 1 : 0;
    }
};
