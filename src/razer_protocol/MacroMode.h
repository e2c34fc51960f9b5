#pragma once
// MacroMode: how a macro assigned to a Razer button plays.
#include <compare>
#include <cstdint>
#include <optional>

namespace cobaltine::razer {

class MacroMode {
  public:
    enum class Case : std::uint8_t { times, whileHeld, untilPressedAgain, stepByStep };

    // Plays the macro `count` times per press.
    static constexpr MacroMode times(std::uint8_t count) { return {Case::times, count}; }
    static const MacroMode whileHeld;
    static const MacroMode untilPressedAgain;
    static const MacroMode stepByStep;

    [[nodiscard]] constexpr Case kind() const { return kind_; }
    // The repeat count of `times`; none for the other modes.
    [[nodiscard]] constexpr std::optional<std::uint8_t> count() const {
        if (kind_ != Case::times) return std::nullopt;
        return count_;
    }

    friend constexpr bool operator==(const MacroMode&, const MacroMode&) = default;

  private:
    constexpr MacroMode(Case kind, std::uint8_t count) : kind_(kind), count_(count) {}
    Case kind_;
    std::uint8_t count_;  // 0 unless `times`
};

inline constexpr MacroMode MacroMode::whileHeld{Case::whileHeld, 0};
inline constexpr MacroMode MacroMode::untilPressedAgain{Case::untilPressedAgain, 0};
inline constexpr MacroMode MacroMode::stepByStep{Case::stepByStep, 0};

}  // namespace cobaltine::razer
