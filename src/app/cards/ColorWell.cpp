/*
 * Joins a colour circle to a popup of swatches. A click opens the popup below the circle, and a
 * pick passes through the lambda to the caller's callback. The circle keeps its old colour after a
 * pick until setWellColor is called, which also moves the selection in the swatches.
 */
#include "app/cards/ColorWell.h"

#include <QBoxLayout>

#include "app/cards/Swatches.h"

namespace cobaltine {

ColorWell::ColorWell(RGB color, std::function<void(RGB)> select, const CardEnvironment& environment,
                     QWidget* parent)
    : ColorCircle(color, diameter, parent),
      select_(std::move(select)),
      popup_(new QFrame(this, Qt::Popup)),
      swatches_(new Swatches(
          color,
          [this](RGB picked) {
              // The pick may redraw the caller and replace this well: close first, and call a
              // copy of the callback.
              const auto select = select_;
              popup_->hide();
              if (select) select(picked);
          },
          environment, popup_)) {
    setAccessibleName(environment.key("label.color"));
    auto* padding = new QVBoxLayout(popup_);
    padding->setContentsMargins(popupPadding, popupPadding, popupPadding, popupPadding);
    padding->addWidget(swatches_);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

void ColorWell::open() {
    popup_->adjustSize();
    // The popup is a top-level window, so the circle's lower left corner, (0, height()), has to be
    // converted to global coordinates.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
}

void ColorWell::setWellColor(RGB color) {
    setColor(color);
    swatches_->setSelection(color);
}

}  // namespace cobaltine
