#pragma once
// The panel's movable cards offer their moves to assistive technology: each card's accessible
// object has two named actions, the texts of "card.moveUp" and "card.moveDown", which move it
// as the context menu's items do.
#include <QWidget>

#include "app/state/PanelCard.h"

namespace cobaltine {

// Marks `widget` as the card `card` of its column; installs the accessibility factory once.
void makeAccessiblyMovable(QWidget& widget, PanelCard card);

}  // namespace cobaltine
