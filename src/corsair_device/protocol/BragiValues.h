#pragma once
// The value types written into Bragi properties: polling rates, DPI stages and their mask,
// lift-off heights, on/off toggles, brightness, and plain numbers.
#include <cstdint>
#include <optional>
#include <vector>

#include "corsair_device/protocol/BragiProperty.h"

namespace cobaltine::corsair::Bragi {

// Raw values 1 to 7; 125 Hz doubled per step.
enum class Rate : std::uint8_t { hz125 = 1, hz250, hz500, hz1000, hz2000, hz4000, hz8000 };

[[nodiscard]] int hertz(Rate rate);
// The rate of exactly this many hertz; none for any other number.
[[nodiscard]] std::optional<Rate> rateFromHertz(int hertz);
[[nodiscard]] std::optional<Rate> rateFromRaw(std::uint32_t raw);

enum class Stage : std::uint8_t { first = 0, second, third, fourth, fifth };

// Raw values 0 to 4 only.
[[nodiscard]] std::optional<Stage> stageFromRaw(std::uint32_t raw);

// Bit n set: the stage of raw value n is enabled.
struct StageMask {
    std::uint32_t bits = 0;

    // The enabled stages, first to fifth.
    [[nodiscard]] std::vector<Stage> enabled() const;
    // This mask with its low five bits replaced by the listed stages' bits, the higher bits kept;
    // none for an empty list.
    [[nodiscard]] std::optional<StageMask> enabling(const std::vector<Stage>& stages) const;

    friend bool operator==(const StageMask&, const StageMask&) = default;
};

enum class LiftOff : std::uint8_t { low = 2, medium = 3, high = 4 };

// Raw values 2 to 4 only.
[[nodiscard]] std::optional<LiftOff> liftOffFromRaw(std::uint32_t raw);

enum class Toggle {
    sleepEnabled,
    saving,
    motionSaving,
    angleSnapping,
    motionSync,
    rippleControl,
    winLock
};

// The property of the same name.
[[nodiscard]] Property property(Toggle toggle);

// A brightness in percent, 0 to 100; on the wire percent × 10.
class Brightness {
  public:
    // None when percent is above 100 (or below 0), step below 1, or percent not a whole multiple
    // of step.
    [[nodiscard]] static std::optional<Brightness> make(int percent, int step = 1);

    [[nodiscard]] int percent() const { return percent_; }
    [[nodiscard]] std::uint32_t value() const { return static_cast<std::uint32_t>(percent_) * 10; }

    friend bool operator==(const Brightness&, const Brightness&) = default;

  private:
    explicit Brightness(int percent) : percent_(percent) {}
    int percent_;
};

// A DPI, written as it is. Unsigned, so a value the wire cannot carry cannot be built.
struct Sensitivity {
    std::uint32_t dpi = 0;
    friend bool operator==(const Sensitivity&, const Sensitivity&) = default;
};

// A plain number, written as it is.
struct Bounded {
    std::uint32_t value = 0;
    friend bool operator==(const Bounded&, const Bounded&) = default;
};

}  // namespace cobaltine::corsair::Bragi
