#pragma once
// TerminationSignal: SIGTERM, SIGINT (Ctrl-C in the terminal that started the program) and SIGHUP
// (that terminal closed) end the application through its ordinary quit path. A signal handler may
// do almost nothing, so it only writes one byte to a pipe; the GUI thread's event loop reads the
// pipe and calls the handler there. The handlers stay while the quit path cleans up, so a second
// signal then cannot cut the clean-up short. SIGINT or SIGHUP ignored when the process started
// (nohup, a background job of a script) stays ignored. The previous dispositions come back when
// this goes.
#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <functional>
#include <memory>

namespace cobaltine {

class TerminationSignal {
  public:
    // The signals that end the application, in the order they are installed.
    static constexpr std::array<int, 3> endingSignals{SIGTERM, SIGINT, SIGHUP};

    // Installs the handlers; `onSignal` runs on the thread that made this, in its event loop.
    explicit TerminationSignal(std::function<void()> onSignal);
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    // Whether the handler of SIGTERM is installed (the others follow it unless ignored).
    [[nodiscard]] bool isInstalled() const { return installed_[0]; }

  private:
    std::function<void()> onSignal_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, endingSignals.size()> previous_{};
    std::array<bool, endingSignals.size()> installed_{};
};

}  // namespace cobaltine
