/*
 * Judges effects against what one option offers and builds a first effect to start from. Both
 * accepts() and initial() ask fits() about colour counts, so a count that initial() keeps is one
 * accepts() passes too.
 */
#include "peripherals/device/EffectOption.h"

#include <algorithm>

namespace cobaltine {

// speeds_ is declared before initialSpeed_, so it is already filled when tested; the parameter has
// been moved from by then.
EffectOption::EffectOption(LightEffect::Kind kind, std::vector<Palette> palettes,
                           std::vector<EffectSpeed> speeds, std::optional<int> initialSpeed,
                           Pace pace, bool hasDirection, bool hasAxis)
    : kind_(kind),
      palettes_(std::move(palettes)),
      speeds_(std::move(speeds)),
      initialSpeed_(speeds_.empty() ? std::nullopt : initialSpeed),
      pace_(pace),
      hasDirection_(hasDirection),
      hasAxis_(hasAxis) {}

bool EffectOption::fits(int colorCount) const {
    // any_of over an empty list would refuse even 0 colours.
    if (palettes_.empty()) return colorCount == 0;
    return std::any_of(palettes_.begin(), palettes_.end(),
                       [&](const Palette& p) { return p.fits(colorCount); });
}

bool EffectOption::accepts(const LightEffect& effect) const {
    if (effect.kind != kind_) return false;
    if (!fits(static_cast<int>(effect.colors.size()))) return false;
    return !effect.isVertical || hasAxis_;
}

LightEffect EffectOption::initial(const std::vector<RGB>& keeping,
                                  const std::vector<RGB>& defaults) const {
    std::size_t count = 0;
    if (!palettes_.empty()) {
        // With palettes colors(1) and colors(3), three kept colours stay three; two fit neither,
        // so the count becomes 1.
        if (fits(static_cast<int>(keeping.size())))
            count = keeping.size();
        else
            count =
                static_cast<std::size_t>(std::max(palettes_.front().colorCount().value_or(0), 0));
    }
    // When both lists together run short, fewer than count colours come out.
    std::vector<RGB> colors;
    for (const auto* source : {&keeping, &defaults})
        for (const RGB& color : *source)
            if (colors.size() < count) colors.push_back(color);

    LightEffect effect;
    effect.kind = kind_;
    effect.colors = std::move(colors);
    effect.speed = initialSpeed_;
    return effect;
}

}  // namespace cobaltine
