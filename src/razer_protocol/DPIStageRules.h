#pragma once
// DPIStageRules: what the Razer protocol adds to DPIStages: at most five stages, in the device
// slots 1 to 5.
#include <algorithm>
#include <array>
#include <cstdint>

#include "peripherals/device/DPIStages.h"
#include "razer_protocol/DPI.h"

namespace cobaltine::razer::DPIStageRules {

inline constexpr std::size_t maximumCount = 5;
inline constexpr std::array<std::uint8_t, maximumCount> slots{1, 2, 3, 4, 5};

// 1 to 5 stages with distinct ids, the active id among them, and every DPI (and vertical DPI)
// valid.
[[nodiscard]] inline bool isValid(const DPIStages& stages) {
    const auto& list = stages.stages;
    if (list.empty() || list.size() > maximumCount) return false;
    bool hasActive = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (list[i].id == list[j].id) return false;
        if (list[i].id == stages.activeID) hasActive = true;
        if (!DPI::isValid(list[i].dpi)) return false;
        if (list[i].vertical && !DPI::isValid(*list[i].vertical)) return false;
    }
    return hasActive;
}

}  // namespace cobaltine::razer::DPIStageRules
