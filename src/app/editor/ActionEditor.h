#pragma once
// ActionEditor: the editor of one slot: its name, then either the protected slot's action and
// why it cannot change, or the action picker (a drop-down with one heading per action group;
// rows the layout does not offer cannot be picked, but the current one shows even then), the
// note that the current assignment cannot be written here, and the editor of the current
// action's parameter: the keystroke, the layer, or the held DPI (a number field beside a stepper,
// or the options). A system-control action is assigned only after a confirmation. Every change
// is a pending edit of the model. Made anew for each selected slot; `render` shows the model.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/Keystroke.h"
#include "app/inputs/ActionEditorModel.h"
#include "app/kit/KitLabel.h"
#include "app/kit/Stepper.h"

class QVBoxLayout;

namespace cobaltine {

class ActionEditor : public QWidget {
  public:
    ActionEditor(const QString& name, int slot, std::shared_ptr<InputsModel> model,
                 QWidget* parent = nullptr);

    // Shows the model's current state; reads only observed fields, so a tracked caller hears
    // of their next change.
    void render();

    [[nodiscard]] int slot() const { return editor_.slot(); }
    // The slot's name, which follows its action (a key's name is its legend).
    [[nodiscard]] KitLabel* heading() const { return heading_; }
    void setName(const QString& name);
    [[nodiscard]] ActionEditorModel& model() { return editor_; }
    [[nodiscard]] QComboBox* picker() const { return picker_; }
    // The option of a picker row; none for a heading.
    [[nodiscard]] std::optional<ActionEditorModel::Option> optionAt(int index) const;
    // The row of an option, -1 when the picker does not list it.
    [[nodiscard]] int indexOf(const ActionEditorModel::Option& option) const;
    [[nodiscard]] KitLabel* protectedTitle() const { return protectedTitle_; }
    [[nodiscard]] KitLabel* notOffered() const { return notOffered_; }
    // The parameter editors shown, else null.
    [[nodiscard]] Keystroke* keystroke() const { return keystroke_; }
    [[nodiscard]] QComboBox* layerPicker() const { return layerPicker_; }
    [[nodiscard]] QLineEdit* dpiField() const { return dpiField_; }
    [[nodiscard]] Stepper* dpiStepper() const { return dpiStepper_; }
    [[nodiscard]] QComboBox* dpiPicker() const { return dpiPicker_; }
    // The confirmation of a system-control action while it is asked.
    [[nodiscard]] QMessageBox* confirmation() const { return confirmation_; }

    static constexpr int dpiFieldWidth = 70;

  private:
    void pick(int index);
    void ask();
    void showPicker();
    void showParameter();
    void clearParameter();
    QWidget* layerPicker(int value);
    QWidget* heldDPI(int value, const Adjustable& adjustable);

    ActionEditorModel editor_;
    std::shared_ptr<InputsModel> model_;
    QVBoxLayout* column_;
    KitLabel* heading_;
    KitLabel* protectedTitle_;
    KitLabel* protectedNote_;
    QComboBox* picker_;
    std::vector<std::optional<ActionEditorModel::Option>> rows_;
    KitLabel* notOffered_;
    QWidget* parameter_ = nullptr;
    // What the parameter editor was made for, so it is made again only when that changes.
    std::string parameterKey_;
    Keystroke* keystroke_ = nullptr;
    QComboBox* layerPicker_ = nullptr;
    QLineEdit* dpiField_ = nullptr;
    Stepper* dpiStepper_ = nullptr;
    QComboBox* dpiPicker_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace cobaltine
