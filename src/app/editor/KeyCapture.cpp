/*
 * Watches for one key-down through the shared monitor, and for the window's end through an event
 * filter. `start` sets up both and `stop` takes both down, whichever event ends the capture.
 */
#include "app/editor/KeyCapture.h"

namespace cobaltine {

KeyCapture::~KeyCapture() {
    // Cleared first, so that `stop` does not call back into an owner that may be half destroyed.
    runningChanged_ = nullptr;
    stop();
}

void KeyCapture::start(QWidget* window, Handler handler) {
    stop();
    if (window == nullptr) return;
    window_ = window;
    // Both held weakly: the capture or the window may be gone when a key comes.
    monitor_ = KeyDownMonitor::shared().add(
        [self = QPointer<KeyCapture>(this), window = QPointer<QWidget>(window),
         handler = std::move(handler)](const QKeyEvent& event, QWindow* pressedIn) {
            // Ended before the handler runs, so `isRunning` is already false by then.
            if (self) self->stop();
            if (!self || !window || window->windowHandle() != pressedIn) return false;
            handler(event);
            return true;
        });
    window->installEventFilter(this);
    setRunning(true);
}

void KeyCapture::stop() {
    if (monitor_) KeyDownMonitor::shared().remove(*std::exchange(monitor_, std::nullopt));
    if (window_) window_->removeEventFilter(this);
    window_ = nullptr;
    setRunning(false);
}

bool KeyCapture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ &&
        (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Close))
        stop();
    // The filter only watches: the window still gets the event.
    return false;
}

void KeyCapture::setRunning(bool isRunning) {
    if (isRunning_ == isRunning) return;
    isRunning_ = isRunning;
    if (runningChanged_) runningChanged_(isRunning);
}

}  // namespace cobaltine
