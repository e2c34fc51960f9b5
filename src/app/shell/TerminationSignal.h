#pragma once
// TerminationSignal: SIGTERM ends the application through its ordinary quit path. A signal
// handler may do almost nothing, so it only writes one byte to a pipe; the GUI thread's event loop
// reads the pipe and calls the handler there. The previous disposition comes back when this goes.
#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace cobaltine {

class TerminationSignal {
  public:
    // Installs the handler; `onSignal` runs on the thread that made this, in its event loop.
    explicit TerminationSignal(std::function<void()> onSignal);
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    [[nodiscard]] bool isInstalled() const { return isInstalled_; }

  private:
    std::function<void()> onSignal_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_ {};
    bool isInstalled_ = false;
};

}  // namespace cobaltine
