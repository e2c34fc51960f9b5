#include "app/shell/QuitSteps.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "peripherals/contract/MonotonicClock.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

const Log& quitStepsLog() {
    static const Log log("shell");
    return log;
}

using Clock = std::chrono::steady_clock;

// Waits about one try's span for a held key's release, no later than `deadline`, the quit path
// running the event loop meanwhile (without user input, as its wait for the devices does), and a
// quit without the display blocking. False when the deadline has passed.
bool waitForKeys(QuitSteps::Wait wait, Clock::time_point deadline) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    const auto until = std::min<Clock::time_point>(now + SoftwareKeyboards::heldKeyRetry, deadline);
    if (wait == QuitSteps::Wait::eventLoop) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(until - now),
                           Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Also when the loop ended early (the application was told to quit again, which ends every
    // nested loop at once), so the wait never spins.
    std::this_thread::sleep_until(until);
    return true;
}

}  // namespace

QuitSteps::QuitSteps(StoreLifecycle& lifecycle, std::shared_ptr<SoftwareKeyboards> keyboards,
                     double seconds)
    : lifecycle_(lifecycle), keyboards_(std::move(keyboards)), seconds_(seconds) {}

void QuitSteps::run(Wait wait) {
    const auto deadline = MonotonicClock::deadline(Clock::now(), Seconds{seconds_});
    const bool isBlocking = wait == Wait::blocking;
    if (!isLeaving_.exchange(true)) {
        if (isBlocking) {
            quitStepsLog().notice("quitting without the display: leaving temporary modes");
            qInfo("Cobaltine quit without the display: leaving temporary modes");
        } else {
            quitStepsLog().notice("quitting: leaving temporary modes, writing what is queued");
        }
        const bool isDone =
            isBlocking ? lifecycle_.leaveTemporaryModes(seconds_) : lifecycle_.quit(seconds_);
        if (!isDone) {
            quitStepsLog().notice("quit: the devices did not finish within the quit limit");
            if (isBlocking)
                qInfo("Cobaltine quit: the devices did not finish within the quit limit");
        }
    } else if (isBlocking && unmapping_.load() == Unmapping::notBegun) {
        // The quit path asked them already and waits for them beneath this call, in its event
        // loop; they are not asked twice.
        quitStepsLog().notice(
            "quitting without the display: the quit path already asked the devices to leave");
    }
    switch (unmapping_.load()) {
        case Unmapping::done:
            return;
        case Unmapping::waiting:
            // The quit path waits for a held key beneath this call, in its event loop, and will
            // not get back to it: the display is gone and the process ends after this call. Its
            // wait goes on here, within its limit, so the line it would give is not lost.
            if (!isBlocking) return;
            quitStepsLog().notice(
                "quitting without the display: the quit path already undoes the key mappings");
            unmap(wait, unmapDeadline_);
            return;
        case Unmapping::notBegun:
            unmapDeadline_ = deadline;
            unmapping_ = Unmapping::waiting;
            unmap(wait, deadline);
            return;
    }
}

void QuitSteps::unmap(Wait wait, Clock::time_point deadline) {
    std::vector<SoftwareKeyboards::LeftMapped> left;
    if (keyboards_) left = keyboards_->removeAll([&] { return waitForKeys(wait, deadline); });
    if (unmapping_.exchange(Unmapping::done) == Unmapping::done) return;
    const std::string line = lastLine(left);
    quitStepsLog().notice("{}", line);
    qInfo("Cobaltine %s", line.c_str());
}

std::string QuitSteps::lastLine(const std::vector<SoftwareKeyboards::LeftMapped>& left) {
    using Cause = SoftwareKeyboards::LeftMapped::Cause;
    // Each name quoted, its quotes, backslashes and control characters escaped: a name holding
    // ", " or a line break stays one name on one line.
    const auto named = [&](Cause cause) {
        std::vector<std::string> quoted;
        for (const auto& keyboard : left)
            if (keyboard.cause == cause) quoted.push_back(fmt::format("{:?}", keyboard.name));
        return quoted;
    };
    std::vector<std::string> parts;
    if (const auto held = named(Cause::keyHeld); !held.empty())
        parts.push_back(fmt::format("on {}, where a key stayed held", fmt::join(held, ", ")));
    if (const auto refused = named(Cause::refused); !refused.empty())
        parts.push_back(
            fmt::format("on {}, whose clearing the system refused", fmt::join(refused, ", ")));
    if (parts.empty()) return "quit: temporary modes left, key mappings removed";
    return fmt::format("quit: temporary modes left, key mappings removed but {}",
                       fmt::join(parts, ", and "));
}

}  // namespace cobaltine
