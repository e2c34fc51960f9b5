/*
 * Keeps a segmented control in step with a stage list. Each update compares the list's id and DPI
 * pairs with those last shown; a difference replaces the control, otherwise only its selection and
 * enabled state change. A pick goes to the callback given at construction and changes no list
 * here.
 */
#include "app/cards/StageSelector.h"

#include <QBoxLayout>

namespace cobaltine {
namespace {

std::vector<std::pair<std::uint8_t, int>> segmentsOf(const DPIStages& stages) {
    std::vector<std::pair<std::uint8_t, int>> segments;
    for (const auto& stage : stages.stages)
        segments.emplace_back(stage.id, stage.dpi);
    return segments;
}

}  // namespace

StageSelector::StageSelector(const DPIStages& stages, bool isEditable,
                             std::function<void(std::uint8_t)> select, QWidget* parent)
    : QWidget(parent), select_(std::move(select)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    update(stages, isEditable);
}

void StageSelector::rebuild(const DPIStages& stages) {
    shown_ = segmentsOf(stages);
    Segmented<std::uint8_t>::Options options;
    for (const auto& [id, dpi] : shown_)
        options.push_back({id, QString::number(dpi)});
    if (segmented_ != nullptr) {
        segmented_->hide();
        segmented_->deleteLater();  // the pick that led here may come from it
    }
    segmented_ = new Segmented<std::uint8_t>(
        std::move(options), stages.activeID, std::nullopt,
        [this](const std::uint8_t& id) {
            // The local copy keeps the callable alive if the call leads to this selector being
            // destroyed.
            const auto select = select_;
            if (select) select(id);
        },
        this);
    layout()->addWidget(segmented_);
}

void StageSelector::update(const DPIStages& stages, bool isEditable) {
    // Given {1, 800} as shown, {1, 900} rebuilds, while a new activeID alone does not. The null
    // test covers the first call, when an empty list would equal the still empty shown_.
    if (segmented_ == nullptr || segmentsOf(stages) != shown_) rebuild(stages);
    segmented_->setSelection(stages.activeID);
    segmented_->setEnabled(isEditable);
}

}  // namespace cobaltine
