/*
 * Derives the rows to display from a stage list, and the list that would result from each edit.
 * Every edit is const: it works on a copy and leaves the stored list alone, so a result that is
 * never committed has no effect here. Edits aimed at one stage look up its id first and give none
 * when it is absent.
 */
#include "app/cards/StagesEditorModel.h"

#include <algorithm>

namespace cobaltine {

StagesEditorModel::StagesEditorModel(DPIStages stages, DPIRange range, ClosedRange count,
                                     std::vector<std::uint8_t> slots, bool separate,
                                     bool canActivate, bool canColor)
    : stages_(std::move(stages)),
      range_(std::move(range)),
      count_(count),
      slots_(std::move(slots)),
      separate_(separate),
      canActivate_(canActivate),
      canColor_(canColor) {}

std::vector<StagesEditorModel::Row> StagesEditorModel::rows() const {
    std::vector<Row> rows;
    for (const auto& stage : stages_.stages) {
        // With the axes apart, a stage at 800 without a vertical value gets 800 in both fields;
        // joined, y is none and only x is shown.
        rows.push_back({
            .id = stage.id,
            .isActive = stage.id == stages_.activeID,
            .x = stage.dpi,
            .y = separate_ ? std::optional(stage.vertical.value_or(stage.dpi)) : std::nullopt,
            .color = stage.color,
            .canRemove = stages_.canRemove(stage.id, count_.lower),
        });
    }
    return rows;
}

std::optional<std::size_t> StagesEditorModel::indexOf(std::uint8_t id) const {
    const auto& list = stages_.stages;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const DPIStages::Stage& s) { return s.id == id; });
    if (found == list.end()) return std::nullopt;
    // An index rather than an iterator, because the edits apply it to a copy of the list, where an
    // iterator into stages_ would not be valid.
    return static_cast<std::size_t>(found - list.begin());
}

std::optional<DPIStages> StagesEditorModel::activate(std::uint8_t id) const {
    if (!indexOf(id)) return std::nullopt;
    DPIStages next = stages_;
    next.activeID = id;
    return next;
}

std::optional<DPIStages> StagesEditorModel::setX(std::uint8_t id, int dpi) const {
    const auto index = indexOf(id);
    if (!index) return std::nullopt;
    const auto& old = stages_.stages[*index];
    // Taken from the old stage, before the new DPI replaces it: 800 without a vertical value, set
    // to 1600 with the axes apart, becomes 1600 by 800.
    const std::optional<int> vertical =
        separate_ ? std::optional(old.vertical.value_or(old.dpi)) : std::nullopt;
    DPIStages next = stages_;
    next.stages[*index] = DPIStages::Stage(old.id, dpi, vertical, old.color);
    return next;
}

std::optional<DPIStages> StagesEditorModel::setY(std::uint8_t id, int vertical) const {
    const auto index = indexOf(id);
    if (!index) return std::nullopt;
    const auto& old = stages_.stages[*index];
    DPIStages next = stages_;
    // The stage's constructor stores a vertical value equal to the DPI as none.
    next.stages[*index] = DPIStages::Stage(old.id, old.dpi, vertical, old.color);
    return next;
}

std::optional<DPIStages> StagesEditorModel::setColor(std::uint8_t id, RGB color) const {
    const auto index = indexOf(id);
    if (!index) return std::nullopt;
    DPIStages next = stages_;
    // Assigned in place, so the id, DPI and vertical value stay as they were.
    next.stages[*index].color = color;
    return next;
}

std::optional<DPIStages> StagesEditorModel::remove(std::uint8_t id) const {
    const auto index = indexOf(id);
    // The same test with the same lower limit fills canRemove in rows, so a row's flag and this
    // edit agree.
    if (!index || !stages_.canRemove(id, count_.lower)) return std::nullopt;
    DPIStages next = stages_;
    next.stages.erase(next.stages.begin() + static_cast<std::ptrdiff_t>(*index));
    return next;
}

std::optional<DPIStages> StagesEditorModel::add() const {
    // The new stage is offered the range's lowest DPI. canAdd runs this same call, so the add
    // button is enabled exactly when a list would come back.
    return stages_.adding(range_.minimum(), slots_, count_.upper);
}

}  // namespace cobaltine
