/*
 * Builds the two arrow buttons and passes each click, including the repeated ones while a button
 * is held, to the callback of its direction. Since no value is kept here, the caller has to call
 * `setDirectionsEnabled` whenever its value reaches or leaves an end.
 */
#include "app/kit/Stepper.h"

#include <QBoxLayout>

namespace cobaltine {
namespace {

QToolButton* arrow(Qt::ArrowType type, const QString& name, std::function<void()> pressed,
                   QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(type);
    button->setAccessibleName(name);
    button->setAutoRepeat(true);  // held down, it keeps stepping as a platform stepper does
    button->setFixedSize(Stepper::buttonWidth, Stepper::buttonHeight);
    // Pressing an arrow leaves the keyboard focus where it was, and Tab skips the arrows.
    button->setFocusPolicy(Qt::NoFocus);
    // The button is also the connection's context, so the callback is dropped along with the
    // button.
    QObject::connect(button, &QToolButton::clicked, button, [pressed = std::move(pressed)] {
        if (pressed) pressed();
    });
    return button;
}

}  // namespace

Stepper::Stepper(const QString& title, std::function<void()> down, std::function<void()> up,
                 QWidget* parent)
    : QWidget(parent),
      up_(arrow(Qt::UpArrow, title, std::move(up), this)),
      down_(arrow(Qt::DownArrow, title, std::move(down), this)) {
    setAccessibleName(title);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The order of adding puts up on top; without margins or spacing the whole is 16 by 20.
    stack->addWidget(up_);
    stack->addWidget(down_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Stepper::setDirectionsEnabled(bool canGoDown, bool canGoUp) {
    down_->setEnabled(canGoDown);
    up_->setEnabled(canGoUp);
}

}  // namespace cobaltine
