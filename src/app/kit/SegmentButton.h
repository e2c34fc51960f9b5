#pragma once
// One segment of a `Segmented`: its label (11 pt, semibold when selected, medium when not, one
// line at its natural size) padded 7 by 2.5 on a capsule filled with `chip` when selected and
// clear when not. The whole capsule takes clicks. Disabled, it is drawn at 0.4 opacity and does
// not react. It shows the selection it is given; a click does not change it.
#include <QAbstractButton>

namespace cobaltine {

class SegmentButton : public QAbstractButton {
  public:
    explicit SegmentButton(const QString& label, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return isChecked(); }
    // The opacity it is drawn with.
    [[nodiscard]] qreal opacity() const { return isEnabled() ? 1.0 : 0.4; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal horizontalPadding = 7;
    static constexpr qreal verticalPadding = 2.5;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // The selection follows the caller, never the click.
    void nextCheckState() override {}

  private:
    [[nodiscard]] QFont labelFont() const;
};

}  // namespace cobaltine
