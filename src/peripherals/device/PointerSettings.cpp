/*
 * Decides which DPI and stage writes fit what the device reported. applyRange settles the range
 * and withdraws the editable parts that depend on it; both allows overloads then read range,
 * editable and hasIndependentAxes. Call applyRange after editable is filled, or the withdrawn
 * parts come back.
 */
#include "peripherals/device/PointerSettings.h"

#include <algorithm>

namespace cobaltine {

bool PointerSettings::hasSeparateAxes() const {
    if (vertical) return true;
    return stages && std::any_of(stages->stages.begin(), stages->stages.end(),
                                 [](const DPIStages::Stage& s) { return s.vertical.has_value(); });
}

void PointerSettings::applyRange(const std::optional<DPIRange>& declared,
                                 const std::optional<DPIRange>& table) {
    range = declared ? declared : table;
    if (!range) {
        // The removal is one-way: a later call that does find a range does not restore these
        // parts.
        editable.erase(PointerSetting::dpi);
        editable.erase(PointerSetting::stageValues);
    }
}

DPIRangeSource PointerSettings::rangeSource(const std::optional<DPIRange>& declared,
                                            const std::optional<DPIRange>& table) {
    if (declared) return DPIRangeSource::device;
    if (table) return DPIRangeSource::table;
    return DPIRangeSource::none;
}

bool PointerSettings::allows(int newDPI, std::optional<int> newVertical) const {
    if (!range || !editable.contains(PointerSetting::dpi) || !range->contains(newDPI)) return false;
    // A vertical equal to the horizontal needs no independent axes: 800 with 800 passes here, 800
    // with 1600 goes on to the next check.
    if (!newVertical || *newVertical == newDPI) return true;
    return hasIndependentAxes && range->contains(*newVertical);
}

bool PointerSettings::allows(const DPIStages& next) const {
    // A stage list can only replace one already present, and never with an empty list.
    if (!stages || next.stages.empty()) return false;
    if (std::none_of(next.stages.begin(), next.stages.end(),
                     [&](const DPIStages::Stage& s) { return s.id == next.activeID; }))
        return false;
    if (!hasIndependentAxes &&
        std::any_of(next.stages.begin(), next.stages.end(),
                    [](const DPIStages::Stage& s) { return s.vertical.has_value(); }))
        return false;

    // Only the active stage moves: that needs activeStage, not stageValues.
    if (next.stages == stages->stages)
        return next.activeID == stages->activeID || editable.contains(PointerSetting::activeStage);

    // From here the stages themselves differ, so even a changed colour or order, if part of a
    // stage's equality, needs stageValues.
    if (!range || !editable.contains(PointerSetting::stageValues)) return false;
    if (stageCount && !stageCount->contains(static_cast<int>(next.stages.size()))) return false;
    return std::all_of(next.stages.begin(), next.stages.end(), [&](const DPIStages::Stage& s) {
        return range->contains(s.dpi) && (!s.vertical || range->contains(*s.vertical));
    });
}

}  // namespace cobaltine
