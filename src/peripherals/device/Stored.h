#pragma once
// Stored: the closed set of twenty keys naming one writable setting of a device. A key is what
// gets probed, locked, restored, remembered and written to the findings file; its `name` is a
// stable identifier stored on disk and must never change.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "peripherals/device/AudioSetting.h"
#include "peripherals/device/PointerSetting.h"
#include "peripherals/device/PowerSetting.h"
#include "peripherals/device/PowerSwitch.h"
#include "peripherals/device/SensorSetting.h"
#include "peripherals/device/SwitchSetting.h"
#include "peripherals/device/WheelSetting.h"

namespace cobaltine {

class Stored {
  public:
    // The cases in declaration order; the order is part of hashing and sorting.
    enum class Case : std::uint8_t {
        pointer,
        power,
        powerSwitch,
        powerActive,
        sensor,
        switches,
        wheel,
        rate,
        brightness,
        effect,
        lightIdle,
        inputs,
        activeProfile,
        actuation,
        rapidTrigger,
        continuousRapidTrigger,
        snapTap,
        indicators,
        audio,
        deviceName,
    };
    static constexpr std::size_t caseCount = 20;

    using Payload = std::variant<std::monostate, PointerSetting, PowerSetting, PowerSwitch,
                                 SensorSetting, SwitchSetting, WheelSetting, AudioSetting>;

    // Keys with a setting payload.
    static constexpr Stored pointer(PointerSetting s) { return {Case::pointer, s}; }
    static constexpr Stored power(PowerSetting s) { return {Case::power, s}; }
    static constexpr Stored powerSwitch(PowerSwitch s) { return {Case::powerSwitch, s}; }
    static constexpr Stored powerActive(PowerSetting s) { return {Case::powerActive, s}; }
    static constexpr Stored sensor(SensorSetting s) { return {Case::sensor, s}; }
    static constexpr Stored switches(SwitchSetting s) { return {Case::switches, s}; }
    static constexpr Stored wheel(WheelSetting s) { return {Case::wheel, s}; }
    static constexpr Stored audio(AudioSetting s) { return {Case::audio, s}; }

    // Keys without payload.
    static const Stored rate;
    static const Stored brightness;
    static const Stored effect;
    static const Stored lightIdle;
    static const Stored inputs;
    static const Stored activeProfile;
    static const Stored actuation;
    static const Stored rapidTrigger;
    static const Stored continuousRapidTrigger;
    static const Stored snapTap;
    static const Stored indicators;
    static const Stored deviceName;

    [[nodiscard]] constexpr Case kind() const { return kind_; }
    [[nodiscard]] constexpr const Payload& payload() const { return payload_; }

    // The payload when it is of type P, else none: `key.setting<PowerSetting>()`.
    template <class P>
    [[nodiscard]] constexpr std::optional<P> setting() const {
        if (const P* p = std::get_if<P>(&payload_)) return *p;
        return std::nullopt;
    }

    // The stable text: "power.idle", "rate", ...
    [[nodiscard]] std::string name() const;
    // The key whose name is exactly `text`, or none.
    [[nodiscard]] static std::optional<Stored> fromName(std::string_view text);
    // Every key with every payload, in declaration order (cases, then payload cases).
    [[nodiscard]] static const std::vector<Stored>& all();

    // The case's position in declaration order (0 to 19).
    [[nodiscard]] constexpr std::size_t position() const { return static_cast<std::size_t>(kind_); }
    // The payload's position in its enum's declaration order (0 without payload).
    [[nodiscard]] std::size_t payloadPosition() const;

    friend constexpr bool operator==(const Stored&, const Stored&) = default;
    // Declaration order of the case, then of the payload.
    friend std::strong_ordering operator<=>(const Stored& a, const Stored& b) {
        if (auto c = a.kind_ <=> b.kind_; c != 0) return c;
        return a.payloadPosition() <=> b.payloadPosition();
    }

  private:
    constexpr Stored(Case kind, Payload payload) : kind_(kind), payload_(payload) {}
    Case kind_;
    Payload payload_;
};

inline constexpr Stored Stored::rate{Case::rate, {}};
inline constexpr Stored Stored::brightness{Case::brightness, {}};
inline constexpr Stored Stored::effect{Case::effect, {}};
inline constexpr Stored Stored::lightIdle{Case::lightIdle, {}};
inline constexpr Stored Stored::inputs{Case::inputs, {}};
inline constexpr Stored Stored::activeProfile{Case::activeProfile, {}};
inline constexpr Stored Stored::actuation{Case::actuation, {}};
inline constexpr Stored Stored::rapidTrigger{Case::rapidTrigger, {}};
inline constexpr Stored Stored::continuousRapidTrigger{Case::continuousRapidTrigger, {}};
inline constexpr Stored Stored::snapTap{Case::snapTap, {}};
inline constexpr Stored Stored::indicators{Case::indicators, {}};
inline constexpr Stored Stored::deviceName{Case::deviceName, {}};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::Stored> {
    std::size_t operator()(const cobaltine::Stored& key) const noexcept;
};
