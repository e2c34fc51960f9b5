#pragma once
// ButtonRow: one row of the button list: a 7-point dot (orange while an edit is pending), the
// slot's name, the lock symbol when the slot is locked, and the title of its action in the
// secondary colour, in 13-point text, padded 6 by 4 on a rounded rectangle (radius 8) filled with
// the track colour while selected. The whole row takes clicks; it is checked while selected.
#include <QAbstractButton>
#include <functional>

#include "app/inputs/ButtonListModel.h"

namespace cobaltine {

class ButtonRow : public QAbstractButton {
  public:
    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 4;
    static constexpr int dot = 7;
    static constexpr int cornerRadius = 8;
    static constexpr int minimumGap = 6;
    static constexpr int lockSize = 10;

    ButtonRow(const ButtonListModel::Row& row, std::function<void(int slot)> select,
              QWidget* parent = nullptr);

    void setRow(const ButtonListModel::Row& row);
    [[nodiscard]] const ButtonListModel::Row& row() const { return row_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ButtonListModel::Row row_;
};

}  // namespace cobaltine
