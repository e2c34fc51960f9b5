#include "app/kit/MenuButton.h"

#include <QStyle>
#include <QStyleOptionToolButton>

namespace cobaltine {

MenuButton::MenuButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int MenuButton::arrowWidth() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
}

QSize MenuButton::sizeHint() const {
    // The text stays centred: half of the room on its trailing side is enough for the arrow,
    // which the style draws in the button's corner.
    return QToolButton::sizeHint() + QSize(arrowWidth(), 0);
}

QSize MenuButton::minimumSizeHint() const {
    return sizeHint();
}

}  // namespace cobaltine
