#pragma once
// A mouse click delivered the way the application delivers it (press then release at a point of
// the widget), so disabled widgets drop it as they would a real one.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace cobaltine {

inline void mouseClick(QWidget* widget, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

inline void mouseClick(QWidget* widget) {
    mouseClick(widget, widget->rect().center());
}

}  // namespace cobaltine
