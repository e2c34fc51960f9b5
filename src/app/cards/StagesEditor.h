#pragma once
// StagesEditor: the rows of a DPI stage list (activate, X, Y when the axes are apart, colour,
// remove) and the add button. Rows are keyed by stage id: a redraw keeps the row of every stage
// that keeps its id, with the text being typed in its fields, and drops the rows of removed
// stages. Every edit hands the whole new list to `commit` once.
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "app/cards/CardEnvironment.h"
#include "app/cards/StagesEditorModel.h"

namespace cobaltine {

class StageRow;

class StagesEditor : public QWidget {
  public:
    StagesEditor(StagesEditorModel model, std::function<void(const DPIStages&)> commit,
                 const CardEnvironment& environment, QWidget* parent = nullptr);
    ~StagesEditor() override;

    void update(StagesEditorModel model);
    [[nodiscard]] StageRow* row(std::uint8_t id) const;
    [[nodiscard]] QPushButton* addButton() const { return add_; }

  private:
    void send(const std::optional<DPIStages>& stages) const;

    StagesEditorModel model_;
    std::function<void(const DPIStages&)> commit_;
    CardEnvironment environment_;
    QVBoxLayout* rowsLayout_;
    std::map<std::uint8_t, StageRow*> rows_;
    QPushButton* add_;
    friend class StageRow;
};

}  // namespace cobaltine
