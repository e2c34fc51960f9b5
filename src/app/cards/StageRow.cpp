/*
 * One line of the stage editor: a button to activate the stage, its x and y values, an optional
 * colour and a button to remove it. The row holds only the stage's id. Each user action asks the
 * editor's model for the changed result and passes it to the editor's send, while update brings
 * the displayed state back into the widgets.
 */
#include "app/cards/StageRow.h"

#include <QBoxLayout>

#include "app/cards/ColorWell.h"
#include "app/cards/StageField.h"
#include "app/cards/StagesEditor.h"
#include "app/cards/SymbolButton.h"
#include "app/kit/ThemeRole.h"

namespace cobaltine {
namespace {

QColor accent(const Theme& theme) {
    return theme.accent;
}
QColor secondary(const Theme& theme) {
    return theme.secondary;
}

}  // namespace

// The editor is kept by reference and used by every callback, so it must outlive the row.
StageRow::StageRow(std::uint8_t id, StagesEditor& editor)
    : id_(id),
      editor_(editor),
      layout_(new QHBoxLayout(this)),
      activate_(
          new SymbolButton("circle", secondary, editor.environment_.key("stages.activate"), this)),
      times_(new QLabel(QStringLiteral("\u00d7"), this)),
      remove_(new SymbolButton("minus.circle", secondary, editor.environment_.key("stages.remove"),
                               this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    remove_->setToolTip(editor.environment_.key("stages.remove"));
    followTheme(times_, QPalette::WindowText, &Theme::secondary);
    times_->setTextFormat(Qt::PlainText);

    const auto& environment = editor.environment_;
    const auto& range = editor.model_.range();
    // Zero is a placeholder until update supplies the stage's values.
    x_ = new StageField(
        0, range, [this](int v) { editor_.send(editor_.model_.setX(id_, v)); }, environment, this);
    y_ = new StageField(
        0, range, [this](int v) { editor_.send(editor_.model_.setY(id_, v)); }, environment, this);
    layout_->addWidget(activate_);
    layout_->addWidget(x_);
    layout_->addWidget(times_);
    layout_->addWidget(y_);
    // Position 4 is the colour well's, when the stage has one.
    layout_->addWidget(remove_);
    layout_->addStretch();
    QObject::connect(activate_, &QAbstractButton::clicked, this,
                     [this] { editor_.send(editor_.model_.activate(id_)); });
    QObject::connect(remove_, &QAbstractButton::clicked, this,
                     [this] { editor_.send(editor_.model_.remove(id_)); });
}

void StageRow::update(const StagesEditorModel::Row& row, const StagesEditorModel& model) {
    activate_->setSymbol(row.isActive ? "largecircle.fill.circle" : "circle",
                         row.isActive ? accent : secondary);
    activate_->setEnabled(model.canActivate());
    x_->update(row.x, model.range());
    // A stage without a y value hides the multiplication sign and the second field, which keeps
    // its last value meanwhile.
    times_->setVisible(row.y.has_value());
    y_->setVisible(row.y.has_value());
    if (row.y) y_->update(*row.y, model.range());
    if (row.color && well_ == nullptr) {
        well_ = new ColorWell(
            *row.color, [this](RGB c) { editor_.send(editor_.model_.setColor(id_, c)); },
            editor_.environment_, this);
        // Activate, x, the sign and y hold positions 0 to 3, so inserting at 4 pushes the remove
        // button to 5. Hidden widgets keep their positions, so this holds without a y value too.
        layout_->insertWidget(4, well_);
    } else if (!row.color && well_ != nullptr) {
        well_->hide();
        well_->deleteLater();
        well_ = nullptr;
    }
    // After the branches above a well exists only if the row has a colour, which makes the
    // dereference valid.
    if (well_ != nullptr) {
        well_->setWellColor(*row.color);
        well_->setEnabled(model.canColor());
    }
    remove_->setEnabled(row.canRemove);
}

}  // namespace cobaltine
