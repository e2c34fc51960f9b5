#pragma once
// Mouse presses, moves and releases delivered the way the application delivers them, at points
// of a widget: an ignored event goes on to the parents and disabled widgets drop it.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace cobaltine {

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void mousePress(QWidget* widget, QPoint at) {
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
inline void mouseMove(QWidget* widget, QPoint at) {
    sendMouse(widget, QEvent::MouseMove, at, Qt::LeftButton);
}
inline void mouseRelease(QWidget* widget, QPoint at) {
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

}  // namespace cobaltine
