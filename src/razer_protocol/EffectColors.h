#pragma once
// EffectColors: the colours of a Razer lighting effect: one, two, or random (none given).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/device/RGB.h"

namespace cobaltine::razer {

class EffectColors {
  public:
    enum class Case : std::uint8_t { one, two, random };

    static EffectColors one(RGB color) { return {Case::one, {color, RGB{}}}; }
    static EffectColors two(RGB first, RGB second) { return {Case::two, {first, second}}; }
    static EffectColors random() { return {Case::random, {}}; }

    // No colours give random, one `one`, two `two`; three or more give none.
    [[nodiscard]] static std::optional<EffectColors> make(const std::vector<RGB>& colors) {
        switch (colors.size()) {
            case 0:
                return random();
            case 1:
                return one(colors[0]);
            case 2:
                return two(colors[0], colors[1]);
            default:
                return std::nullopt;
        }
    }

    [[nodiscard]] Case kind() const { return kind_; }
    // The colours in order; empty for random.
    [[nodiscard]] std::vector<RGB> list() const {
        switch (kind_) {
            case Case::one:
                return {colors_[0]};
            case Case::two:
                return {colors_[0], colors_[1]};
            case Case::random:
                return {};
        }
        return {};
    }

    friend bool operator==(const EffectColors&, const EffectColors&) = default;

  private:
    EffectColors(Case kind, std::array<RGB, 2> colors) : kind_(kind), colors_(colors) {}
    Case kind_;
    std::array<RGB, 2> colors_;  // unused entries stay black, so equality is by payload
};

}  // namespace cobaltine::razer
