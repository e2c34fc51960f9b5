#pragma once
// The LampArray control report's bytes and the zone list the lamp tests share.
#include <cstdint>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/lamparray/LampArray.h"

namespace cobaltine::testing::lamps {

// The control report (0x36): 0 takes the lamps over from the device, 1 hands them back.
inline constexpr std::uint8_t control = 0x36;
inline const Bytes takeOver{control, 0x00};
inline const Bytes handBack{control, 0x01};
// A LampArray is one zone.
inline const std::vector<LightZone> all{LampArray::zone()};

}  // namespace cobaltine::testing::lamps
