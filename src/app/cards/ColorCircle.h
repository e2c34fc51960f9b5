#pragma once
// ColorCircle: a plain button drawn as a circle filled with a device colour (its channels over
// 255, opaque), with a border inside its edge. Used by the swatches and the colour well.
#include <QAbstractButton>

#include "peripherals/device/RGB.h"

namespace cobaltine {

class ColorCircle : public QAbstractButton {
  public:
    ColorCircle(RGB color, int diameter, QWidget* parent = nullptr);

    void setColor(RGB color);
    // Marked: a border of the primary text colour, 2 wide; else `cardStroke`, 0.5 wide.
    void setMarked(bool marked);
    [[nodiscard]] RGB color() const { return color_; }
    [[nodiscard]] bool isMarked() const { return marked_; }
    [[nodiscard]] QSize sizeHint() const override { return {diameter_, diameter_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    RGB color_;
    int diameter_;
    bool marked_ = false;
};

}  // namespace cobaltine
