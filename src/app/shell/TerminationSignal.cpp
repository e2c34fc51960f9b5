#include "app/shell/TerminationSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace cobaltine {

namespace {

// The write end the handler writes to; one instance at a time.
std::atomic<int> signalPipe{-1};

void onTerminate(int) {
    const int saved = errno;
    const int descriptor = signalPipe.load();
    if (descriptor >= 0) {
        const char byte = 1;
        // A full pipe already holds a byte that will be read: nothing is lost.
        (void)!::write(descriptor, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignal::TerminationSignal(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        if (onSignal_) onSignal_();
    });
    signalPipe.store(pipe_[1]);
    struct sigaction action {};
    action.sa_handler = onTerminate;
    // Each handler holds the others off while it runs.
    sigemptyset(&action.sa_mask);
    for (const int number : endingSignals)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < endingSignals.size(); ++i) {
        const int number = endingSignals[i];
        if (number != SIGTERM) {
            // Whoever started the process asked it to outlive this signal (nohup, `&` in a
            // script): it keeps doing so.
            struct sigaction current {};
            if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                continue;
        }
        installed_[i] = ::sigaction(number, &action, &previous_[i]) == 0;
    }
}

TerminationSignal::~TerminationSignal() {
    for (std::size_t i = 0; i < endingSignals.size(); ++i)
        if (installed_[i]) ::sigaction(endingSignals[i], &previous_[i], nullptr);
    signalPipe.store(-1);
    notifier_.reset();
    for (int descriptor : pipe_)
        if (descriptor >= 0) ::close(descriptor);
}

}  // namespace cobaltine
