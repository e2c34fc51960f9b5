/*
 * Turns a stage list model into row widgets and hands edited lists to a callback. An update stores
 * the new model, drops rows whose id is gone, then reuses or creates one row per stage in model
 * order. The add button asks the model held at that moment for a longer list, and send passes it
 * on; the model itself is replaced only through update.
 */
#include "app/cards/StagesEditor.h"

#include <set>

#include "app/cards/StageRow.h"
#include "app/kit/KitFont.h"

namespace cobaltine {

StagesEditor::StagesEditor(StagesEditorModel model, std::function<void(const DPIStages&)> commit,
                           const CardEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      commit_(std::move(commit)),
      environment_(environment),
      rowsLayout_(new QVBoxLayout),
      add_(new QPushButton(environment.key("stages.add"), this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(rowsLayout_);
    stack->addWidget(add_, 0, Qt::AlignLeft);
    add_->setFont(kitFont(11));
    QObject::connect(add_, &QPushButton::clicked, this, [this] { send(model_.add()); });
    update(model_);
}

StagesEditor::~StagesEditor() = default;

StageRow* StagesEditor::row(std::uint8_t id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

void StagesEditor::update(StagesEditorModel model) {
    model_ = std::move(model);
    const auto rows = model_.rows();
    std::set<std::uint8_t> ids;
    for (const auto& row : rows)
        ids.insert(row.id);
    for (auto it = rows_.begin(); it != rows_.end();) {
        // Only erase may supply the next iterator for a dropped row, so the loop header does not
        // advance.
        if (ids.contains(it->first)) {
            ++it;
            continue;
        }
        // Later: the removal may come from a click on a button of this very row.
        it->second->hide();
        rowsLayout_->removeWidget(it->second);
        it->second->deleteLater();
        it = rows_.erase(it);
    }
    int position = 0;
    for (const auto& row : rows) {
        // For an unknown id the map inserts a null pointer; the reference lets the new row be
        // stored in that same entry.
        StageRow*& widget = rows_[row.id];
        if (widget == nullptr) widget = new StageRow(row.id, *this);
        widget->update(row, model_);
        rowsLayout_->insertWidget(position++, widget);  // moves a kept row to its place
    }
    add_->setEnabled(model_.canAdd());
}

void StagesEditor::send(const std::optional<DPIStages>& stages) const {
    // None means the edit cannot be made, for example adding at the limit, so nothing is
    // committed.
    if (!stages) return;
    const auto commit = commit_;  // the commit may redraw this editor
    if (commit) commit(*stages);
}

}  // namespace cobaltine
