#pragma once
// KeyDownMonitor: the application's one watcher of keys pressed in its windows, for the views
// that record a key (the keystroke editor's capture, the software page's shortcuts). Each handler
// hears every key-down of one window, or of all, before any view; a handler that takes a key
// consumes it, so it reaches no view and starts no shortcut.
//
// A key-down is the first of a keystroke's ShortcutOverride and KeyPress events: the override
// comes first so that a key bound to a menu shortcut can be taken too, and the KeyPress that
// follows is then passed on or consumed with it. A modifier key pressed alone is no key-down: the
// modifiers are read from the key they are held with.
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <optional>
#include <vector>

namespace cobaltine {

class KeyDownMonitor : public QObject {
  public:
    // Given a key-down and the window it was pressed in; true takes (consumes) the key.
    using Handler = std::function<bool(const QKeyEvent& event, QWindow* window)>;
    using Token = int;

    [[nodiscard]] static KeyDownMonitor& shared();

    // Watches the key-downs of `window`, or of every window when it is null. The monitor
    // watches the application only while it has a handler.
    [[nodiscard]] Token add(Handler handler, QWindow* window = nullptr);
    // Harmless for a token already removed, also from inside a handler.
    void remove(Token token);

    // Whether the key is one of the modifier keys (Shift, Control, Alt, AltGr, Super, Caps Lock).
    [[nodiscard]] static bool isModifierKey(int key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KeyDownMonitor() = default;

    struct Watcher {
        Token token;
        Handler handler;
        bool isScoped;
        QPointer<QWindow> window;
    };
    // The keystroke whose ShortcutOverride was dispatched: its KeyPress is not dispatched again.
    struct Dispatched {
        int key;
        quint32 scanCode;
        Qt::KeyboardModifiers modifiers;
        bool isTaken;
    };

    bool dispatch(const QKeyEvent& event, QWindow* window);
    // Stops watching the application once no handler is left and no taken key-down still
    // waits for its KeyPress.
    void releaseWhenIdle();

    std::vector<Watcher> watchers_;
    Token nextToken_ = 1;
    std::optional<Dispatched> dispatched_;
    bool isDispatching_ = false;
    bool isInstalled_ = false;
};

}  // namespace cobaltine
