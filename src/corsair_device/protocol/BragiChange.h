#pragma once
// Bragi::Change: one property write, the property it writes and the 32-bit value it writes there.
#include <cstdint>
#include <optional>

#include "corsair_device/protocol/BragiProperty.h"
#include "corsair_device/protocol/BragiValues.h"
#include "peripherals/Bytes.h"

namespace cobaltine::corsair::Bragi {

class Change {
  public:
    enum class Case {
        toggle,
        angle,
        surface,
        savingSleep,
        sleep,
        liftOff,
        brightness,
        pollingRate,
        stage,
        enabledStages,
        activeStage,
        profileStage,
        activeProfile,
        storedSurface,
    };

    [[nodiscard]] static Change toggle(Toggle toggle, bool isOn);
    [[nodiscard]] static Change angle(Bounded value);
    [[nodiscard]] static Change surface(Bounded value);
    [[nodiscard]] static Change savingSleep(std::uint32_t milliseconds);
    [[nodiscard]] static Change sleep(std::uint32_t milliseconds);
    [[nodiscard]] static Change liftOff(LiftOff height);
    [[nodiscard]] static Change brightness(Brightness brightness);
    [[nodiscard]] static Change pollingRate(Rate rate);
    [[nodiscard]] static Change stage(Stage stage, Sensitivity sensitivity);
    [[nodiscard]] static Change enabledStages(StageMask mask);
    [[nodiscard]] static Change activeStage(Stage stage);
    // Profiles 0 to 4 have a stage property each; none for any other profile.
    [[nodiscard]] static std::optional<Change> profileStage(int profile, Stage stage);
    [[nodiscard]] static Change activeProfile(std::uint32_t number);
    [[nodiscard]] static Change storedSurface();

    [[nodiscard]] Case which() const { return case_; }
    [[nodiscard]] Property property() const { return property_; }
    [[nodiscard]] std::uint32_t number() const { return number_; }
    // The value as written: 4 bytes, little-endian.
    [[nodiscard]] Bytes value() const;
    // Polling-rate changes go to the receiver, every other change to the peripheral.
    [[nodiscard]] Target target() const;

    friend bool operator==(const Change&, const Change&) = default;

  private:
    Change(Case which, Property property, std::uint32_t number)
        : case_(which), property_(property), number_(number) {}

    Case case_;
    Property property_;  // the payload that tells cases apart (toggle, stage, profile)
    std::uint32_t number_;
};

}  // namespace cobaltine::corsair::Bragi
