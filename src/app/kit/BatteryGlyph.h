#pragma once
// BatteryGlyph: a battery 78 by 34: a case (radius 8, stroked inside with 1.5 in `secondary`)
// filled from the leading edge to the charge, and a terminal 3 by 11 two points to its right.
// The fill is `accent` below a fifth and `positive` from a fifth; it is never narrower than 6, so
// an empty battery still shows a sliver. While charging a yellow bolt sits over the centre.
#include <QWidget>

namespace cobaltine {

class BatteryGlyph : public QWidget {
  public:
    BatteryGlyph(double fraction, bool isCharging, QWidget* parent = nullptr);

    void setCharge(double fraction, bool isCharging);

    [[nodiscard]] double fraction() const { return fraction_; }
    [[nodiscard]] bool isCharging() const { return isCharging_; }

    // The width of the fill for a fraction: the fill area's width times the fraction clamped to
    // 0...1, at least 6. A fraction that is not a number counts as empty.
    [[nodiscard]] static qreal fillWidth(double fraction);
    [[nodiscard]] static bool isLow(double fraction);

    [[nodiscard]] QSize sizeHint() const override { return {width, height}; }

    static constexpr int width = 78;
    static constexpr int height = 34;
    static constexpr int spacing = 2;
    static constexpr QSizeF terminal{3, 11};
    static constexpr qreal caseWidth = width - spacing - 3;  // 73
    static constexpr qreal lineWidth = 1.5;
    static constexpr qreal caseRadius = 8;
    static constexpr qreal fillInset = 3.5;
    static constexpr qreal fillAreaWidth = caseWidth - 2 * fillInset;  // 66
    static constexpr qreal fillRadius = 5;
    static constexpr qreal minimumFill = 6;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double fraction_;
    bool isCharging_;
};

}  // namespace cobaltine
