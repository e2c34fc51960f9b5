#pragma once
// The keyboard part of the Razer command catalogue: per-key actuation and rapid trigger of
// analog keyboards, the profile-wide switches, and the layout code. None is stored: the profile
// is an argument. Batches of keys are read and written through TravelBatch.
#include <cstdint>

#include "peripherals/device/RapidTrigger.h"
#include "peripherals/device/SnapTap.h"
#include "razer_protocol/Command.h"
#include "razer_protocol/KeyTravel.h"

namespace cobaltine::razer::commands {

// The key's actuation point in tenths; a reply must repeat 0x00, the profile and the key.
[[nodiscard]] Command<int> actuation(std::uint8_t profile,
                                     KeyTravel::KeyID key = KeyTravel::reference);
// The key's rapid trigger (no release distance); echoed like actuation.
[[nodiscard]] Command<RapidTrigger> rapidTrigger(std::uint8_t profile,
                                                 KeyTravel::KeyID key = KeyTravel::reference);
[[nodiscard]] Command<bool> continuousRapidTrigger(std::uint8_t profile);
[[nodiscard]] WriteCommand setContinuousRapidTrigger(std::uint8_t profile, bool isOn);
// On flag, then the pair's two keys (0x00 0x00 without a pair); settings SnapTap refuses give
// none.
[[nodiscard]] Command<SnapTap> snapTap(std::uint8_t profile);
// A pair of more than two keys is a programming error; keys are clamped to 0...255.
[[nodiscard]] WriteCommand setSnapTap(std::uint8_t profile, const SnapTap& setting);
// The device's layout code.
[[nodiscard]] Command<std::uint8_t> keyboardLayout();

}  // namespace cobaltine::razer::commands
