#pragma once
// ColorWell: one circle showing the current colour; a click opens a small popup of the swatches
// with the current colour marked. Picking a swatch reports its colour once and closes the popup;
// dismissing the popup (a click outside, Escape) reports nothing.
#include <QFrame>
#include <functional>

#include "app/cards/CardEnvironment.h"
#include "app/cards/ColorCircle.h"

namespace cobaltine {

class Swatches;

class ColorWell : public ColorCircle {
  public:
    ColorWell(RGB color, std::function<void(RGB)> select, const CardEnvironment& environment,
              QWidget* parent = nullptr);

    void open();
    [[nodiscard]] bool isOpen() const { return popup_->isVisible(); }
    [[nodiscard]] QFrame* popup() const { return popup_; }
    [[nodiscard]] Swatches* swatches() const { return swatches_; }
    // Shows the colour the caller passes, also in the popup's mark.
    void setWellColor(RGB color);

    static constexpr int diameter = 16;
    static constexpr int popupPadding = 10;

  private:
    std::function<void(RGB)> select_;
    QFrame* popup_;
    Swatches* swatches_;
};

}  // namespace cobaltine
