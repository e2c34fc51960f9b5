/*
 * Shows one slot's assignment and passes the user's picks and parameter changes to editor_, which
 * shares the InputsModel with this widget. The screen is not changed by those edits directly:
 * render reads the state back and decides what is visible, refills the picker and keeps or
 * replaces the parameter editor. rows_ runs parallel to the picker's items and translates between
 * an index and an option. An option that needs confirmation goes through a message box, whose
 * answer confirms or cancels it in editor_.
 */
#include "app/editor/ActionEditor.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "app/kit/KitFont.h"
#include "app/localization/AppLocalizer.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace action_editor {

// Integers in the user's locale, without grouping separators.
QLocale dpiLocale() {
    // Used both to write and to read the DPI field, so that what is shown can be parsed again:
    // 1600 appears as "1600", not "1,600".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace action_editor

// editor_ is declared before model_, so it takes its copy of the shared pointer before the
// parameter is moved from. The widgets made here stay for the editor's lifetime; the parameter
// editor alone comes and goes, and the closing render fills everything in.
ActionEditor::ActionEditor(const QString& name, int slot, std::shared_ptr<InputsModel> model,
                           QWidget* parent)
    : QWidget(parent), editor_(slot, model, appLocalizer()), model_(std::move(model)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    heading_ = new KitLabel(name, kitFont(14, QFont::DemiBold), KitLabel::Fit::elide, {}, this);
    column_->addWidget(heading_);

    protectedTitle_ = new KitLabel({}, kitFont(13), KitLabel::Fit::wrap, {}, this);
    protectedNote_ = new KitLabel(cobaltine::tr("buttons.protected"), kitFont(12),
                                  KitLabel::Fit::wrap, KitLabel::secondary, this);
    column_->addWidget(protectedTitle_);
    column_->addWidget(protectedNote_);

    picker_ = new QComboBox(this);
    // showPicker casts the picker's model to QStandardItemModel, so the type set here must stay
    // the same.
    picker_->setModel(new QStandardItemModel(picker_));
    picker_->setAccessibleName(name);
    // activated is sent for a user's choice, even of the row already current, and not for
    // setCurrentIndex, so refilling the picker does not count as a pick.
    QObject::connect(picker_, &QComboBox::activated, this, [this](int index) { pick(index); });
    column_->addWidget(picker_);

    notOffered_ = new KitLabel(cobaltine::tr("buttons.notOffered"), kitFont(12),
                               KitLabel::Fit::wrap, KitLabel::secondary, this);
    column_->addWidget(notOffered_);
    render();
}

void ActionEditor::setName(const QString& name) {
    heading_->setPlain(name);
    picker_->setAccessibleName(name);
}

// A heading's entry in rows_ is empty, so it gives the same result as an index out of range,
// including the -1 of a picker without a selection.
std::optional<ActionEditorModel::Option> ActionEditor::optionAt(int index) const {
    if (index < 0 || index >= int(rows_.size())) return std::nullopt;
    return rows_[std::size_t(index)];
}

// Headings never match, because an empty optional is unequal to every option.
int ActionEditor::indexOf(const ActionEditorModel::Option& option) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == option) return int(i);
    return -1;
}

// A protected slot returns early with the picker hidden and its old items left in place; they are
// filled afresh the next time the slot renders unprotected.
void ActionEditor::render() {
    setEnabled(model_->isEditable());
    const bool isProtected = editor_.isProtected();
    protectedTitle_->setVisible(isProtected);
    protectedNote_->setVisible(isProtected);
    picker_->setVisible(!isProtected);
    if (isProtected) {
        protectedTitle_->setPlain(action_editor::text(editor_.currentTitle()));
        notOffered_->setVisible(false);
        clearParameter();
        return;
    }
    showPicker();
    notOffered_->setVisible(editor_.isNotOffered());
    showParameter();
}

void ActionEditor::showPicker() {
    // Clearing and refilling moves the current index several times; listeners to the picker's own
    // signals hear none of it.
    const QSignalBlocker blocker(picker_);
    auto* items = static_cast<QStandardItemModel*>(picker_->model());
    items->clear();
    rows_.clear();
    const ActionEditorModel::Option current = editor_.current();
    int currentIndex = -1;
    for (const ActionEditorModel::Group& group : editor_.groups()) {
        // A heading: shown, never picked.
        auto* heading = new QStandardItem(action_editor::text(editor_.groupTitle(group.group)));
        heading->setFlags(Qt::NoItemFlags);
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        items->appendRow(heading);
        // Keeps rows_ in step with the items. With a heading and two options, then another
        // heading, the entries are empty, option, option, empty at indexes 0 to 3.
        rows_.emplace_back(std::nullopt);
        for (const ActionEditorModel::Row& row : group.rows) {
            auto* item = new QStandardItem(action_editor::text(editor_.title(row.option)));
            const bool isCurrent = row.option == current;
            // A row the layout does not offer cannot be picked, but the current one still
            // shows as selected.
            item->setFlags(row.isEnabled || isCurrent ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                                      : Qt::NoItemFlags);
            // Read before the append, when the row count equals the index this item is about to
            // get.
            if (isCurrent) currentIndex = items->rowCount();
            items->appendRow(item);
            rows_.emplace_back(row.option);
        }
    }
    // Stays -1 when no group lists the current option, which leaves the picker without a selection
    // instead of showing a wrong one.
    picker_->setCurrentIndex(currentIndex);
}

// The combo box has already moved to the clicked row when this runs. The choice goes to editor_
// first, then the picker is set from what editor_ reports as current, so a choice that is refused
// or still waiting for an answer does not stay on display.
void ActionEditor::pick(int index) {
    const auto option = optionAt(index);
    if (option) editor_.choose(*option);
    if (editor_.confirming()) ask();
    // What was not set leaves the current option showing.
    const QSignalBlocker blocker(picker_);
    picker_->setCurrentIndex(indexOf(editor_.current()));
}

// At most one question is tracked: an earlier box is scheduled for deletion before the new one is
// made. confirmation_ is a QPointer, so it becomes null by itself once its box is destroyed.
void ActionEditor::ask() {
    if (confirmation_) confirmation_->deleteLater();
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    box->setText(action_editor::text(editor_.confirmationTitle()));
    box->setInformativeText(cobaltine::tr("buttons.confirmSystem.detail"));
    QPushButton* assign =
        box->addButton(cobaltine::tr("buttons.confirmSystem.assign"), QMessageBox::DestructiveRole);
    box->addButton(cobaltine::tr("updates.cancel"), QMessageBox::RejectRole);
    QObject::connect(box, &QMessageBox::buttonClicked, this, [this, assign](QAbstractButton* b) {
        if (b == assign)
            editor_.confirm();
        else
            editor_.cancel();
    });
    // Dismissed in any other way: nothing waits any more.
    QObject::connect(box, &QDialog::finished, this, [this, box](int) {
        editor_.cancel();
        box->deleteLater();
    });
    confirmation_ = box;
    // Opens without blocking, so pick goes on and puts the picker back on the current option while
    // the question is still open.
    box->open();
}

// Hidden at once because deleteLater leaves the widget alive until the event loop runs. The delay
// also keeps an editor whose own signal led here alive until its handler returns. The specific
// pointers refer to parameter_ itself or to its children, so they are reset together with it.
void ActionEditor::clearParameter() {
    if (parameter_) {
        parameter_->hide();
        parameter_->deleteLater();
    }
    parameter_ = nullptr;
    parameterKey_.clear();
    keystroke_ = nullptr;
    layerPicker_ = nullptr;
    dpiField_ = nullptr;
    dpiStepper_ = nullptr;
    dpiPicker_ = nullptr;
}

// Decides by parameterKey_ whether the present editor still fits. Leaving it in place preserves
// focus and half-typed text when a render was caused by something else.
void ActionEditor::showParameter() {
    using Parameter = ActionEditorModel::Parameter;
    const Parameter parameter = editor_.parameter();
    const InputAction action = editor_.entry().action;
    const auto [modifiers, usage] = editor_.keystroke();
    // Keystroke and hold-tap have different keys, so going from one to the other makes a new
    // widget, while a new value within one of them is passed to the existing widget.
    if ((parameter == Parameter::keystroke || parameter == Parameter::holdTap) && keystroke_ &&
        parameterKey_ == std::to_string(int(parameter))) {
        keystroke_->setKeystroke(model_->layout(), modifiers, usage);
        return;
    }
    // The layer and DPI editors are made again when their value changed; the keystroke keeps
    // its capture running across changes of its kind's value.
    std::string key = std::to_string(int(parameter));
    // For example, parameter 2 with action kind 5 and value 3 gives "2.5.3"; changing the value to
    // 4 gives "2.5.4" and thus a new editor. An action without an integer value counts as 0.
    if (parameter == Parameter::layer || parameter == Parameter::heldDPI)
        key += "." + std::to_string(int(action.kind())) + "." +
               std::to_string(action.parameter<int>().value_or(0));
    if (key == parameterKey_ && parameter_) return;
    clearParameter();
    parameterKey_ = key;
    switch (parameter) {
        case Parameter::none:
            // Without an editor there is nothing for a key to describe, so it is left empty.
            parameterKey_.clear();
            return;
        case Parameter::keystroke:
        case Parameter::holdTap:
            keystroke_ = new Keystroke(
                model_->layout(), modifiers, usage,
                [this](std::uint8_t m, std::uint8_t u) { editor_.putKeystroke(m, u); }, this);
            parameter_ = keystroke_;
            break;
        case Parameter::layer:
            parameter_ = layerPicker(editor_.layer());
            break;
        case Parameter::heldDPI:
            // Relies on the layout having a held DPI whenever the current action takes one as its
            // parameter.
            parameter_ = heldDPI(editor_.heldDPI(), *model_->layout().heldDPI());
            break;
    }
    column_->addWidget(parameter_);
}

// Each item carries its layer id as data, because the position in the list need not equal the id.
// If no id equals the value, the combo box stays on its first item.
QWidget* ActionEditor::layerPicker(int value) {
    layerPicker_ = new QComboBox(this);
    layerPicker_->setAccessibleName(cobaltine::tr("input.layer.picker"));
    for (const auto& [id, label] : editor_.layerRows()) {
        layerPicker_->addItem(action_editor::text(label), id);
        if (id == value) layerPicker_->setCurrentIndex(layerPicker_->count() - 1);
    }
    QObject::connect(layerPicker_, &QComboBox::activated, this, [this](int index) {
        editor_.putLayer(layerPicker_->itemData(index).toInt());
    });
    return layerPicker_;
}

// The kind of allowed values picks the form: a range gives a field with a stepper, anything else a
// drop-down of the model's options. Only the pointers of the chosen form are set; clearParameter
// has left the others null.
QWidget* ActionEditor::heldDPI(int value, const Adjustable& adjustable) {
    const auto* range = std::get_if<Adjustable::Range>(&adjustable.allowed);
    if (range == nullptr) {
        dpiPicker_ = new QComboBox(this);
        dpiPicker_->setAccessibleName(cobaltine::tr("label.dpi"));
        for (const int option : editor_.heldDPIOptions()) {
            dpiPicker_->addItem(QString::number(option), option);
            if (option == value) dpiPicker_->setCurrentIndex(dpiPicker_->count() - 1);
        }
        QObject::connect(dpiPicker_, &QComboBox::activated, this, [this](int index) {
            editor_.putHeldDPI(dpiPicker_->itemData(index).toInt());
        });
        return dpiPicker_;
    }
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->setAlignment(Qt::AlignVCenter);
    const QLocale locale = action_editor::dpiLocale();
    dpiField_ = new QLineEdit(locale.toString(value), row);
    dpiField_->setAccessibleName(cobaltine::tr("label.dpi"));
    dpiField_->setFixedWidth(dpiFieldWidth);
    // Sent on Return or when the field loses focus, not for each key typed. Text that is not a
    // whole number in this locale is replaced by the value still in effect.
    QObject::connect(dpiField_, &QLineEdit::editingFinished, this, [this] {
        bool isNumber = false;
        const int typed = action_editor::dpiLocale().toInt(dpiField_->text().trimmed(), &isNumber);
        if (isNumber)
            editor_.putHeldDPI(typed);
        else
            dpiField_->setText(action_editor::dpiLocale().toString(editor_.heldDPI()));
    });
    // Copied so that the callbacks do not refer to the range, which belongs to the caller's
    // argument. They read the held DPI at the time of the click: with 800 in effect and a step of
    // 50, they ask for 750 or 850.
    const int step = range->step;
    dpiStepper_ = new Stepper(
        cobaltine::tr("label.dpi"), [this, step] { editor_.putHeldDPI(editor_.heldDPI() - step); },
        [this, step] { editor_.putHeldDPI(editor_.heldDPI() + step); }, row);
    // At a bound the direction leading out of the range is off: with a range of 200 to 3200 and a
    // value of 200, down is disabled and up enabled. This is set once, as a changed value gets a
    // new row through its key.
    dpiStepper_->setDirectionsEnabled(value > range->range.lower, value < range->range.upper);
    line->addWidget(dpiField_);
    line->addWidget(dpiStepper_);
    line->addWidget(new KitLabel(cobaltine::tr("label.dpi"), kitFont(13), KitLabel::Fit::natural,
                                 KitLabel::secondary, row));
    line->addStretch();
    return row;
}

}  // namespace cobaltine
