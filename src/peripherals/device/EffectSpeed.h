#pragma once
// EffectSpeed: one speed choice of a lighting effect: a number, or a named speed or duration.
#include <optional>
#include <vector>

#include "peripherals/device/EffectPace.h"

namespace cobaltine {

class EffectSpeed {
  public:
    // `short` and `long` are keywords: their cases carry a trailing underscore.
    enum class Case { numbered, slow, medium, fast, short_, moderate, long_ };

    [[nodiscard]] static constexpr EffectSpeed numbered(int n) { return {Case::numbered, n}; }
    static const EffectSpeed slow;
    static const EffectSpeed medium;
    static const EffectSpeed fast;
    static const EffectSpeed short_;
    static const EffectSpeed moderate;
    static const EffectSpeed long_;

    [[nodiscard]] constexpr Case kind() const { return kind_; }
    // The number of a numbered speed; none for the named ones.
    [[nodiscard]] constexpr std::optional<int> number() const {
        return kind_ == Case::numbered ? std::optional<int>(number_) : std::nullopt;
    }

    // The choices for `count` speeds: slow, medium, fast (or short, moderate, long for
    // durations) for three; numbered(1) to numbered(count) otherwise; none below 1.
    [[nodiscard]] static std::vector<EffectSpeed> scale(int count, EffectPace pace);

    friend constexpr bool operator==(const EffectSpeed&, const EffectSpeed&) = default;

  private:
    constexpr EffectSpeed(Case kind, int number) : kind_(kind), number_(number) {}
    Case kind_;
    int number_;  // 0 for named speeds, so equality is by case and number
};

inline constexpr EffectSpeed EffectSpeed::slow{Case::slow, 0};
inline constexpr EffectSpeed EffectSpeed::medium{Case::medium, 0};
inline constexpr EffectSpeed EffectSpeed::fast{Case::fast, 0};
inline constexpr EffectSpeed EffectSpeed::short_{Case::short_, 0};
inline constexpr EffectSpeed EffectSpeed::moderate{Case::moderate, 0};
inline constexpr EffectSpeed EffectSpeed::long_{Case::long_, 0};

}  // namespace cobaltine
