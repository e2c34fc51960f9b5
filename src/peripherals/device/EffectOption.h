#pragma once
// EffectOption: what a lighting zone offers for one effect kind: the colour counts it takes, its
// speed choices and whether it can be reversed or run vertically.
#include <optional>
#include <vector>

#include "peripherals/device/EffectPace.h"
#include "peripherals/device/EffectPalette.h"
#include "peripherals/device/EffectSpeed.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/RGB.h"

namespace cobaltine {

class EffectOption {
  public:
    using Pace = EffectPace;
    using Palette = EffectPalette;

    // The initial speed is kept only when there are speeds to choose from.
    EffectOption(LightEffect::Kind kind, std::vector<Palette> palettes,
                 std::vector<EffectSpeed> speeds, std::optional<int> initialSpeed, Pace pace,
                 bool hasDirection, bool hasAxis);

    [[nodiscard]] LightEffect::Kind kind() const { return kind_; }
    // The colour counts the effect takes; empty when it takes no colours.
    [[nodiscard]] const std::vector<Palette>& palettes() const { return palettes_; }
    // Empty when the effect has no speed.
    [[nodiscard]] const std::vector<EffectSpeed>& speeds() const { return speeds_; }
    [[nodiscard]] std::optional<int> initialSpeed() const { return initialSpeed_; }
    [[nodiscard]] Pace pace() const { return pace_; }
    [[nodiscard]] bool hasDirection() const { return hasDirection_; }  // can be reversed
    [[nodiscard]] bool hasAxis() const { return hasAxis_; }            // can run vertically

    // Same kind, a colour count some palette fits, and vertical only with an axis. Speed and
    // direction play no part.
    [[nodiscard]] bool accepts(const LightEffect& effect) const;
    // The first effect of this kind: the kept colours when their count fits a palette, else the
    // first palette's count, filled from the kept colours and then the defaults.
    [[nodiscard]] LightEffect initial(const std::vector<RGB>& keeping,
                                      const std::vector<RGB>& defaults) const;

    friend bool operator==(const EffectOption&, const EffectOption&) = default;

  private:
    [[nodiscard]] bool fits(int colorCount) const;

    LightEffect::Kind kind_;
    std::vector<Palette> palettes_;
    std::vector<EffectSpeed> speeds_;
    std::optional<int> initialSpeed_;
    Pace pace_;
    bool hasDirection_;
    bool hasAxis_;
};

}  // namespace cobaltine
