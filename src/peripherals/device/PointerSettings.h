#pragma once
// PointerSettings: everything a pointer device reports, with the rules that decide whether a DPI
// or a new stage list may be written. Drivers check `allows` before writing and refuse a write
// it rejects with invalidValue.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/DPIRange.h"
#include "peripherals/device/DPIRangeSource.h"
#include "peripherals/device/DPIStages.h"
#include "peripherals/device/HoldStage.h"
#include "peripherals/device/LiftOffState.h"
#include "peripherals/device/PointerSetting.h"

namespace cobaltine {

struct PointerSettings {
    PointerSettings() = default;
    PointerSettings(std::optional<int> dpi, std::optional<DPIStages> stages,
                    std::optional<DPIRange> range)
        : dpi(dpi), stages(std::move(stages)), range(std::move(range)) {}

    std::optional<int> dpi;       // horizontal, or both axes
    std::optional<int> vertical;  // when the device keeps a vertical DPI apart
    // The device accepts a vertical value different from the horizontal one.
    bool hasIndependentAxes = false;
    std::optional<DPIStages> stages;
    std::optional<DPIRange> range;
    std::optional<ClosedRange> stageCount;  // fewest to most stages the device accepts
    std::optional<std::vector<std::uint8_t>> stageSlots;
    std::optional<LiftOffState> liftOff;
    std::optional<HoldStage> hold;
    std::set<PointerSetting> editable;  // the parts that may be written

    [[nodiscard]] bool isEmpty() const { return !dpi && !stages && !liftOff; }
    [[nodiscard]] bool hasSeparateAxes() const;

    // Takes the range the device declared, else the driver's table; with neither, DPI and stage
    // values cannot be written.
    void applyRange(const std::optional<DPIRange>& declared, const std::optional<DPIRange>& table);
    [[nodiscard]] static DPIRangeSource rangeSource(const std::optional<DPIRange>& declared,
                                                    const std::optional<DPIRange>& table);

    [[nodiscard]] bool allows(int dpi, std::optional<int> vertical) const;
    [[nodiscard]] bool allows(const DPIStages& stages) const;

    friend bool operator==(const PointerSettings&, const PointerSettings&) = default;
};

}  // namespace cobaltine
