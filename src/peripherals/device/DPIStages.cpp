/*
 * Looks up, extends and guards a list of DPI stages by slot id. adding leaves the list alone and
 * returns an extended copy, while canRemove only answers and removes nothing. Both take their
 * limits from the caller.
 */
#include "peripherals/device/DPIStages.h"

#include <algorithm>

namespace cobaltine {
namespace {

bool uses(const std::vector<DPIStages::Stage>& stages, std::uint8_t id) {
    return std::any_of(stages.begin(), stages.end(),
                       [&](const DPIStages::Stage& s) { return s.id == id; });
}

}  // namespace

// A list without a profile answers for every inProfile.
std::optional<int> DPIStages::dpi(std::uint8_t id, int inProfile) const {
    if (profile && *profile != inProfile) return std::nullopt;
    for (const Stage& stage : stages)
        if (stage.id == id) return stage.dpi;
    return std::nullopt;
}

std::optional<DPIStages> DPIStages::adding(int dpi, const std::vector<std::uint8_t>& slots,
                                           int limit) const {
    if (std::ssize(stages) >= limit) return std::nullopt;
    std::vector<std::uint8_t> free;
    for (std::uint8_t slot : slots)
        if (!uses(stages, slot)) free.push_back(slot);
    if (free.empty()) return std::nullopt;

    // Prefer a free slot above the lowest one in use, so that a new stage follows the existing
    // ones in the device's numbering; a first stage avoids slot 0.
    std::optional<std::uint8_t> chosen;
    if (stages.empty()) {
        for (std::uint8_t slot : free)
            if (slot != 0) {
                chosen = slot;
                break;
            }
    } else {
        const auto lowest =
            std::min_element(stages.begin(), stages.end(), [](const Stage& a, const Stage& b) {
                return a.id < b.id;
            })->id;
        // The order of slots decides among the candidates: with stages in 1 and 3 and slots 0 to
        // 4, the free ones are 0, 2 and 4, and 2 is taken.
        for (std::uint8_t slot : free)
            if (slot > lowest) {
                chosen = slot;
                break;
            }
    }

    // With no preferred slot left, the first free one serves, even slot 0. The new stage gets no
    // vertical value or colour.
    DPIStages result = *this;
    result.stages.emplace_back(chosen.value_or(free.front()),
                               stages.empty() ? dpi : stages.back().dpi);
    return result;
}

bool DPIStages::canRemove(std::uint8_t id, int minimum) const {
    return std::ssize(stages) > minimum && id != activeID && uses(stages, id);
}

}  // namespace cobaltine
