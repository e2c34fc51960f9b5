/*
 * Builds the controls of one hold stage and keeps them in step with it. Each control's callback
 * joins its own new value to the other parts of hold_, so a complete stage is sent; after
 * construction, hold_ itself changes only in update. The entry and the colour well are created
 * when update finds a range or a colour without a control for it, and retired when that is gone.
 */
#include "app/cards/HoldRow.h"

#include <QBoxLayout>

#include "app/cards/ColorWell.h"
#include "app/cards/StageField.h"
#include "app/kit/KitFont.h"

namespace cobaltine {
namespace {

void retire(QWidget*& widget) {
    if (widget == nullptr) return;
    widget->hide();
    widget->deleteLater();  // the edit that led here may come from it
    widget = nullptr;
}

}  // namespace

HoldRow::HoldRow(const HoldStage& hold, const std::optional<DPIRange>& range, bool canColor,
                 std::function<void(const HoldStage&)> commit, const CardEnvironment& environment,
                 QWidget* parent)
    : QWidget(parent),
      hold_(hold),
      commit_(std::move(commit)),
      environment_(environment),
      layout_(new QHBoxLayout(this)),
      toggle_(new QCheckBox(environment.key("stages.hold"), this)),
      readOnly_(new QLabel(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    toggle_->setFont(kitFont(11));  // the mini control size
    readOnly_->setTextFormat(Qt::PlainText);
    readOnly_->setFont(kitFont(13, QFont::Medium));
    layout_->addWidget(toggle_);
    layout_->addWidget(readOnly_);
    layout_->addStretch();
    // clicked, unlike toggled, is not emitted by setChecked, so update can set the box without
    // sending a commit.
    QObject::connect(toggle_, &QCheckBox::clicked, this,
                     [this](bool on) { send(HoldStage(hold_.dpi, on, hold_.color)); });
    update(hold, range, canColor);
}

void HoldRow::update(const HoldStage& hold, const std::optional<DPIRange>& range, bool canColor) {
    hold_ = hold;
    toggle_->setChecked(hold.isEnabled);
    if (range) {
        if (field_ == nullptr) {
            field_ = new StageField(
                hold.dpi, *range,
                [this](int v) { send(HoldStage(v, hold_.isEnabled, hold_.color)); }, environment_,
                this);
            // Index 1 is directly after the switch, ahead of the read-only digits.
            layout_->insertWidget(1, field_);
        }
        field_->update(hold.dpi, *range);
    } else {
        // A StageField* cannot bind to the QWidget*& that retire takes, so a base pointer is
        // passed and the member is cleared separately.
        QWidget* field = field_;
        retire(field);
        field_ = nullptr;
    }
    readOnly_->setVisible(!range);
    readOnly_->setText(QString::number(hold.dpi));
    if (hold.color) {
        if (well_ == nullptr) {
            well_ = new ColorWell(
                *hold.color, [this](RGB c) { send(HoldStage(hold_.dpi, hold_.isEnabled, c)); },
                environment_, this);
            // With the switch, the entry, the digits and the spacer the count is 4, so the well
            // goes in at index 3 and the spacer moves to 4.
            layout_->insertWidget(layout_->count() - 1, well_);  // before the spacer
        }
        well_->setWellColor(*hold.color);
        well_->setEnabled(canColor);
    } else {
        QWidget* well = well_;
        retire(well);
        well_ = nullptr;
    }
}

void HoldRow::send(const HoldStage& hold) const {
    const auto commit = commit_;
    if (commit) commit(hold);
}

}  // namespace cobaltine
