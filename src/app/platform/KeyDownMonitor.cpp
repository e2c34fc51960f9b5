#include "app/platform/KeyDownMonitor.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>

namespace cobaltine {

namespace {

// The window an event for `watched` belongs to.
QWindow* windowOfReceiver(QObject* watched) {
    if (watched->isWindowType()) return static_cast<QWindow*>(watched);
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window()->windowHandle();
    return nullptr;
}

}  // namespace

KeyDownMonitor& KeyDownMonitor::shared() {
    static auto* monitor = new KeyDownMonitor();
    return *monitor;
}

KeyDownMonitor::Token KeyDownMonitor::add(Handler handler, QWindow* window) {
    if (!isInstalled_) {
        QCoreApplication::instance()->installEventFilter(this);
        isInstalled_ = true;
    }
    const Token token = nextToken_++;
    watchers_.push_back({token, std::move(handler), window != nullptr, window});
    return token;
}

void KeyDownMonitor::remove(Token token) {
    std::erase_if(watchers_, [token](const Watcher& watcher) { return watcher.token == token; });
    releaseWhenIdle();
}

void KeyDownMonitor::releaseWhenIdle() {
    if (!watchers_.empty() || isDispatching_ || !isInstalled_) return;
    // The KeyPress of a taken override is still to be consumed.
    if (dispatched_ && dispatched_->isTaken) return;
    dispatched_.reset();
    if (auto* application = QCoreApplication::instance()) application->removeEventFilter(this);
    isInstalled_ = false;
}

bool KeyDownMonitor::isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_Mode_switch:
            return true;
        default:
            return false;
    }
}

bool KeyDownMonitor::eventFilter(QObject* watched, QEvent* event) {
    const bool isOverride = event->type() == QEvent::ShortcutOverride;
    if (!isOverride && event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (isModifierKey(key->key())) return false;
    QWindow* window = windowOfReceiver(watched);
    if (window == nullptr) return false;
    if (isOverride) {
        // Only its first receiver, the focus object: the same event then travels to the parents.
        QObject* first = window->focusObject() ? window->focusObject() : window;
        if (watched != first) return false;
        const bool isTaken = dispatch(*key, window);
        dispatched_ = Dispatched{key->key(), key->nativeScanCode(), key->modifiers(), isTaken};
        // Accepted, the override keeps the key from any shortcut and lets its KeyPress come.
        if (isTaken) key->accept();
        releaseWhenIdle();
        return isTaken;
    }
    // A KeyPress reaches the window first, then its widgets.
    if (!watched->isWindowType()) return false;
    const auto previous = std::exchange(dispatched_, std::nullopt);
    const bool isTaken = previous && previous->key == key->key() &&
                                 previous->scanCode == key->nativeScanCode() &&
                                 previous->modifiers == key->modifiers()
                             ? previous->isTaken
                             : dispatch(*key, window);
    releaseWhenIdle();
    return isTaken;
}

bool KeyDownMonitor::dispatch(const QKeyEvent& event, QWindow* window) {
    // A handler may remove itself or others: walk a copy, skipping who left meanwhile.
    const std::vector<Watcher> watchers = watchers_;
    isDispatching_ = true;
    bool isTaken = false;
    for (const auto& watcher : watchers) {
        if (isTaken) break;
        const bool isPresent = std::ranges::any_of(
            watchers_, [&watcher](const Watcher& w) { return w.token == watcher.token; });
        if (!isPresent) continue;
        if (watcher.isScoped && watcher.window != window) continue;
        isTaken = watcher.handler(event, window);
    }
    isDispatching_ = false;
    return isTaken;
}

}  // namespace cobaltine
