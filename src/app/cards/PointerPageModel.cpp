/*
 * Turns the last device state and locks into descriptions of the pointer page's cards, and the
 * user's edits into store actions that are returned for the caller to carry out. Each card is
 * worked out afresh from the stored state when asked for, so update() has to come first. An empty
 * optional means there is no such card or nothing to write. The choice of separate axes feeds both
 * sides: it decides which sliders are shown and whether a DPI write carries a vertical value.
 */
#include "app/cards/PointerPageModel.h"

#include <algorithm>

namespace cobaltine {

// Leaves separate_ alone, so a flipped toggle outlasts every later device state.
void PointerPageModel::update(DeviceState state, SettingLocks locks) {
    state_ = std::move(state);
    locks_ = std::move(locks);
}

bool PointerPageModel::isEditable(PointerSetting setting) const {
    return state_.pointer && state_.pointer->editable.contains(setting);
}

// The user's choice wins over the device, even when a later state reports the opposite.
bool PointerPageModel::isSeparate() const {
    if (separate_) return *separate_;
    return state_.pointer && state_.pointer->hasSeparateAxes();
}

std::optional<PointerPageModel::DPICard> PointerPageModel::dpiCard() const {
    const auto& pointer = state_.pointer;
    if (!pointer || !pointer->dpi) return std::nullopt;
    DPICard card{
        lockOf(locks_, Stored::pointer(PointerSetting::dpi)), pointer->range, {}, *pointer->dpi};
    // Without a range or the right to edit, the slider list stays empty, which marks the DPI as
    // read-only.
    if (pointer->range && isEditable(PointerSetting::dpi)) {
        if (isSeparate()) {
            card.sliders.push_back({Axis::x, "label.dpi.x", *pointer->dpi});
            // With no vertical value the Y slider starts at the X value: a DPI of 800 alone gives
            // two sliders at 800.
            card.sliders.push_back(
                {Axis::y, "label.dpi.y", pointer->vertical.value_or(*pointer->dpi)});
        } else {
            card.sliders.push_back({Axis::x, "label.dpi", *pointer->dpi});
        }
    }
    return card;
}

// Dereferences the pointer state unchecked, so callers must have established that it exists.
std::optional<PointerPageModel::Hold> PointerPageModel::holdRow() const {
    const auto& pointer = *state_.pointer;
    if (!pointer.hold) return std::nullopt;
    return Hold{*pointer.hold, pointer.range, isEditable(PointerSetting::stageColors),
                isEditable(PointerSetting::hold),
                lockOf(locks_, Stored::pointer(PointerSetting::hold))};
}

std::optional<PointerPageModel::StagesCard> PointerPageModel::stagesCard() const {
    const auto& pointer = state_.pointer;
    if (!pointer) return std::nullopt;
    if (pointer->stages && pointer->range && isEditable(PointerSetting::stageValues)) {
        // A device that reports no stage count range gets one fixed at its present number: three
        // stages give 3 to 3.
        const int n = static_cast<int>(pointer->stages->stages.size());
        return StagesCard{
            .form = StagesForm::editor,
            .stages = pointer->stages,
            .lock = lockOf(locks_, Stored::pointer(PointerSetting::stageValues)),
            .range = pointer->range,
            .count = pointer->stageCount.value_or(ClosedRange{n, n}),
            .stageSlots = pointer->stageSlots.value_or(std::vector<std::uint8_t>{}),
            .canActivate = isEditable(PointerSetting::activeStage),
            .canColor = isEditable(PointerSetting::stageColors),
            .hold = holdRow(),
        };
    }
    if (pointer->stages)
        return StagesCard{
            .form = StagesForm::selector,
            .stages = pointer->stages,
            .lock = lockOf(locks_, Stored::pointer(PointerSetting::activeStage)),
            .selectorEnabled = isEditable(PointerSetting::activeStage),
            .hold = holdRow(),
        };
    // The card's own lock stays empty in this form, as the hold row brings its own.
    if (pointer->hold) return StagesCard{.form = StagesForm::hold, .hold = holdRow()};
    return std::nullopt;
}

std::optional<PointerPageModel::LiftOffCard> PointerPageModel::liftOffCard() const {
    if (!state_.pointer || !state_.pointer->liftOff) return std::nullopt;
    return LiftOffCard{*state_.pointer->liftOff, isEditable(PointerSetting::liftOff),
                       lockOf(locks_, Stored::pointer(PointerSetting::liftOff))};
}

// From 800 by 1600, moving X to 1000 gives 1000 by 1600 while the axes are apart, and 1000 with no
// vertical value once joined.
std::optional<StoreAction> PointerPageModel::commitDPI(Axis axis, int value) const {
    if (!state_.pointer || !state_.pointer->dpi) return std::nullopt;
    const int current = *state_.pointer->dpi;
    const auto currentY = state_.pointer->vertical;
    if (axis == Axis::y) return StoreAction::SetDPI{current, value};
    if (isSeparate()) return StoreAction::SetDPI{value, currentY.value_or(current)};
    return StoreAction::SetDPI{value, std::nullopt};
}

std::vector<StoreAction> PointerPageModel::setSeparate(bool separate) {
    separate_ = separate;
    std::vector<StoreAction> actions;
    if (separate || !state_.pointer) return actions;
    const auto& pointer = *state_.pointer;
    if (pointer.dpi && pointer.vertical)
        actions.emplace_back(StoreAction::SetDPI{*pointer.dpi, std::nullopt});
    if (!pointer.stages) return actions;
    const auto& stages = pointer.stages->stages;
    if (std::none_of(stages.begin(), stages.end(), [](const auto& s) { return s.vertical; }))
        return actions;
    // Works on a copy, so everything but the vertical values, the active stage included, is
    // written back as it was.
    DPIStages joined = *pointer.stages;
    for (auto& stage : joined.stages)
        stage.vertical.reset();
    actions.emplace_back(StoreAction::SetStages{joined});
    return actions;
}

std::optional<StoreAction> PointerPageModel::selectStage(std::uint8_t id) const {
    if (!state_.pointer || !state_.pointer->stages) return std::nullopt;
    DPIStages chosen = *state_.pointer->stages;
    chosen.activeID = id;
    return StoreAction::SetStages{chosen};
}

}  // namespace cobaltine
