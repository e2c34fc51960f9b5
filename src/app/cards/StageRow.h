#pragma once
// StageRow: one stage of the stages editor: the activate button, the X field, "×" and the Y field
// when the axes are apart, the colour well when the stage has a colour, and the remove button.
// Its actions act on the editor's current list, found by the row's stage id.
#include <QBoxLayout>
#include <QLabel>
#include <QWidget>
#include <cstdint>

#include "app/cards/StagesEditorModel.h"

namespace cobaltine {

class ColorWell;
class StageField;
class StagesEditor;
class SymbolButton;

class StageRow : public QWidget {
  public:
    StageRow(std::uint8_t id, StagesEditor& editor);

    void update(const StagesEditorModel::Row& row, const StagesEditorModel& model);

    [[nodiscard]] SymbolButton* activateButton() const { return activate_; }
    [[nodiscard]] StageField* xField() const { return x_; }
    [[nodiscard]] StageField* yField() const { return y_; }
    [[nodiscard]] ColorWell* colorWell() const { return well_; }
    [[nodiscard]] SymbolButton* removeButton() const { return remove_; }

  private:
    std::uint8_t id_;
    StagesEditor& editor_;
    QHBoxLayout* layout_;
    SymbolButton* activate_;
    StageField* x_ = nullptr;
    QLabel* times_;
    StageField* y_ = nullptr;
    ColorWell* well_ = nullptr;
    SymbolButton* remove_;
};

}  // namespace cobaltine
