#pragma once
// KeyCapture: one capture of the next key pressed in a window, for the keystroke editor. While it
// runs, the first key-down anywhere in the application ends it; a key pressed in its window is
// handed to the handler and consumed, a key pressed elsewhere goes on as usual. The window losing
// activation or closing ends it too. GUI thread only.
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/platform/KeyDownMonitor.h"

namespace cobaltine {

class KeyCapture : public QObject {
  public:
    using Handler = std::function<void(const QKeyEvent& event)>;

    KeyCapture() = default;
    ~KeyCapture() override;

    [[nodiscard]] bool isRunning() const { return isRunning_; }
    // Told each time `isRunning` changes, with the new value.
    void setRunningChanged(std::function<void(bool)> changed) {
        runningChanged_ = std::move(changed);
    }

    // Stops any capture, then captures in `window` (a top-level widget). Without a window
    // nothing runs.
    void start(QWidget* window, Handler handler);
    // Ends the capture; harmless when none runs.
    void stop();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setRunning(bool isRunning);

    bool isRunning_ = false;
    std::function<void(bool)> runningChanged_;
    std::optional<KeyDownMonitor::Token> monitor_;
    QPointer<QWidget> window_;
};

}  // namespace cobaltine
