#pragma once
// A key pressed the way the platform delivers it: the shortcut override to the window's focus
// object, then the key press to the window, which hands it to its focus widget. The native scan
// code is the Linux key code plus 8, as on X11 and Wayland.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <cstdint>

namespace cobaltine {

inline void pressKey(QWidget* window, int key, std::uint16_t linuxCode,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWindow* handle = window->windowHandle();
    QObject* focus = handle->focusObject() ? handle->focusObject() : handle;
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, quint32(linuxCode) + 8, 0, 0);
    QApplication::sendEvent(focus, &override);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, quint32(linuxCode) + 8, 0, 0);
    QApplication::sendEvent(handle, &press);
}

// A window that records the keys that reach it.
class KeyRecordingWindow : public QWidget {
  public:
    KeyRecordingWindow() {
        setFocusPolicy(Qt::StrongFocus);
        resize(200, 100);
        show();
        setFocus();
    }
    std::vector<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

}  // namespace cobaltine
