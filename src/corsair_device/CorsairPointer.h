#pragma once
// CorsairPointer: one full pointer reading of a Corsair mouse: the settings handed out, the stages
// they came from (live properties or the stored profile), and the stored profile when the stages
// live there.
#include <optional>

#include "corsair_device/CorsairStages.h"
#include "corsair_device/files/BragiProfile.h"
#include "peripherals/device/PointerSettings.h"

namespace cobaltine::corsair {

struct CorsairPointer {
    PointerSettings settings;
    std::optional<CorsairStages> stages;
    std::optional<BragiProfile> stored;
};

}  // namespace cobaltine::corsair
