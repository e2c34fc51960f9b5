#pragma once
// StagesEditorModel: the editor of a mouse's DPI stage list. One row per stage, keyed by the
// stage's id; every edit builds the whole new list from the one shown, to be committed once.
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/DPIRange.h"
#include "peripherals/device/DPIStages.h"

namespace cobaltine {

class StagesEditorModel {
  public:
    struct Row {
        std::uint8_t id;
        bool isActive;
        int x;                     // the stage's DPI
        std::optional<int> y;      // only when the axes are edited apart: vertical, else the DPI
        std::optional<RGB> color;  // only a stage with a colour shows its well
        bool canRemove;
        friend bool operator==(const Row&, const Row&) = default;
    };

    StagesEditorModel(DPIStages stages, DPIRange range, ClosedRange count,
                      std::vector<std::uint8_t> slots, bool separate, bool canActivate,
                      bool canColor);

    [[nodiscard]] std::vector<Row> rows() const;
    [[nodiscard]] bool canActivate() const { return canActivate_; }
    [[nodiscard]] bool canColor() const { return canColor_; }
    [[nodiscard]] bool canAdd() const { return add().has_value(); }
    [[nodiscard]] const DPIRange& range() const { return range_; }

    // The edits, each the whole new list; none for a stage id that is not in the list.
    [[nodiscard]] std::optional<DPIStages> activate(std::uint8_t id) const;
    // With the axes apart the stage keeps the vertical value it shows (its old DPI when it had
    // none); joined, the vertical value is dropped.
    [[nodiscard]] std::optional<DPIStages> setX(std::uint8_t id, int dpi) const;
    // A vertical value equal to the stage's DPI is stored as none.
    [[nodiscard]] std::optional<DPIStages> setY(std::uint8_t id, int vertical) const;
    [[nodiscard]] std::optional<DPIStages> setColor(std::uint8_t id, RGB color) const;
    // None too when the stage may not be removed.
    [[nodiscard]] std::optional<DPIStages> remove(std::uint8_t id) const;
    // One stage more in the first suitable free slot; none at the limit or without a free slot.
    [[nodiscard]] std::optional<DPIStages> add() const;

  private:
    [[nodiscard]] std::optional<std::size_t> indexOf(std::uint8_t id) const;

    DPIStages stages_;
    DPIRange range_;
    ClosedRange count_;
    std::vector<std::uint8_t> slots_;
    bool separate_;
    bool canActivate_;
    bool canColor_;
};

}  // namespace cobaltine
