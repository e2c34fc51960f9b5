#pragma once
// The general part of the Razer command catalogue: identity, battery, idle time, low-battery
// threshold, onboard profiles, lift-off, receiver indicators and the scroll-wheel switches.
// Reply bytes are argument bytes (report offset 8 + n).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "peripherals/device/IndicatorMode.h"
#include "peripherals/device/WheelSetting.h"
#include "razer_protocol/Command.h"
#include "razer_protocol/FirmwareVersion.h"
#include "razer_protocol/StoredProfiles.h"

namespace cobaltine::razer::commands {

[[nodiscard]] Command<FirmwareVersion> firmware();
// Printable ASCII up to the first zero byte, at most 22 characters.
[[nodiscard]] Command<std::string> serialNumber();

// The device keeps battery level and threshold as 0...255; reads round to percent half up.
[[nodiscard]] Command<int> batteryPercent();
[[nodiscard]] Command<bool> isCharging();
[[nodiscard]] Command<int> idleSeconds();
// Sends the low 16 bits.
[[nodiscard]] WriteCommand setIdleSeconds(int seconds);
[[nodiscard]] Command<int> lowBatteryPercent();
// percent must lie in 0...100.
[[nodiscard]] WriteCommand setLowBatteryPercent(int percent);

// Profile numbers are 1...8 as the device reports them.
[[nodiscard]] Command<int> profileCount();
// count is the profile count read before, at least 1.
[[nodiscard]] Command<StoredProfiles> profileIDs(int count);
[[nodiscard]] Command<std::uint8_t> activeProfile();
[[nodiscard]] WriteCommand setActiveProfile(std::uint8_t profile);
[[nodiscard]] WriteCommand createProfile(std::uint8_t profile);
[[nodiscard]] WriteCommand deleteProfile(std::uint8_t profile);

// The level is a position in LiftOffLevels.heights.
[[nodiscard]] Command<int> liftOff();
// The level is clamped to 0...255.
[[nodiscard]] WriteCommand setLiftOff(int level);

// Exactly three modes, one per receiver indicator.
[[nodiscard]] Command<std::vector<IndicatorMode>> indicators();
// At most three modes; fewer leave the remaining indicators' bytes zero.
[[nodiscard]] WriteCommand setIndicators(const std::vector<IndicatorMode>& modes);

[[nodiscard]] Command<bool> wheel(WheelSetting setting);
[[nodiscard]] WriteCommand setWheel(WheelSetting setting, bool isOn);

}  // namespace cobaltine::razer::commands
