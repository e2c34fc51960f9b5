#include "app/shell/DisplayLoss.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "runtime/Log.h"

namespace cobaltine {
namespace {

// Where the quit steps are: not handed to anyone, handed to the main thread, running, ended.
enum class LossStage { none, handedOver, running, done };

// One program has one message handler, so one DisplayLoss at a time. Never destroyed: a thread
// may still wait in the handler while the process ends.
struct DisplayLossState {
    std::atomic<QtMessageHandler> previous{nullptr};
    std::mutex lock;
    std::condition_variable changed;
    // Guarded by `lock`:
    std::function<void()> last;
    std::function<void()> steps;
    std::optional<Executor::Weak> main;
    std::thread::id mainThread;
    double seconds = 0;
    bool isClaimed = false;  // a thread is ending the process
    std::thread::id ending;
    LossStage stage = LossStage::none;
};

DisplayLossState& displayLossState() {
    static auto* const state = new DisplayLossState;
    return *state;
}

const Log& displayLossLog() {
    static const Log log("shell");
    return log;
}

// Runs the steps unless they were begun; on the main thread, with `guard` held on entry and exit.
void runLossSteps(DisplayLossState& state, std::unique_lock<std::mutex>& guard) {
    if (state.stage == LossStage::running || state.stage == LossStage::done) return;
    state.stage = LossStage::running;
    const std::function<void()> steps = state.steps;
    guard.unlock();
    if (steps) steps();
    guard.lock();
    state.stage = LossStage::done;
    state.changed.notify_all();
}

[[noreturn]] void endAfterLoss(const std::function<void()>& last) {
    if (last) last();
    std::fflush(nullptr);
    std::quick_exit(1);
}

// The display is gone: the first thread here ends the process, after the steps; every other one
// waits for that end, the main thread taking the steps if they are handed to it.
[[noreturn]] void displayLost() {
    DisplayLossState& state = displayLossState();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock guard(state.lock);
    if (state.isClaimed) {
        if (self == state.ending) {
            // The ending thread logged the loss again from within its own steps.
            const std::function<void()> last = state.last;
            guard.unlock();
            endAfterLoss(last);
        }
        for (;;) {
            if (self == state.mainThread && state.stage == LossStage::handedOver)
                runLossSteps(state, guard);
            state.changed.wait(guard);
        }
    }
    state.isClaimed = true;
    state.ending = self;
    const std::function<void()> last = state.last;
    if (state.steps && self == state.mainThread) {
        runLossSteps(state, guard);
    } else if (state.steps) {
        // Off the main thread: its event loop runs them, or the main thread itself when it logs
        // the loss too and waits above.
        state.stage = LossStage::handedOver;
        state.changed.notify_all();
        if (state.main)
            (void)state.main->post([] {
                DisplayLossState& handed = displayLossState();
                std::unique_lock handedGuard(handed.lock);
                runLossSteps(handed, handedGuard);
                // The process ends on the thread that got the message. The main thread goes no
                // further: it would go on with what the steps ran beneath (the quit path's wait
                // for a held key, its end of main) while that thread ends it.
                for (;;)
                    handed.changed.wait(handedGuard);
            });
        const auto limit = std::chrono::duration<double>(state.seconds + DisplayLoss::stepsGrace);
        if (!state.changed.wait_for(guard, limit, [&] { return state.stage == LossStage::done; })) {
            displayLossLog().notice("display lost: the quit steps did not end in time");
            std::fputs("Cobaltine: the quit steps did not end in time\n", stderr);
        }
    }
    guard.unlock();
    endAfterLoss(last);
}

void displayLossHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const QtMessageHandler previous = displayLossState().previous.load())
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    // A fatal message's abort follows when the handler returns: on a loss it never does.
    if (DisplayLoss::isLoss(type, message)) displayLost();
}

}  // namespace

DisplayLoss::DisplayLoss(std::function<void()> last) {
    DisplayLossState& state = displayLossState();
    {
        const std::lock_guard guard(state.lock);
        state.last = std::move(last);
        state.steps = nullptr;
        state.main.reset();
    }
    state.previous.store(qInstallMessageHandler(displayLossHandler));
}

DisplayLoss::~DisplayLoss() {
    DisplayLossState& state = displayLossState();
    qInstallMessageHandler(state.previous.exchange(nullptr));
    const std::lock_guard guard(state.lock);
    state.last = nullptr;
    state.steps = nullptr;
    state.main.reset();
}

void DisplayLoss::setSteps(Executor& main, std::function<void()> steps, double seconds) {
    DisplayLossState& state = displayLossState();
    const std::lock_guard guard(state.lock);
    state.steps = std::move(steps);
    state.main = main.weak();
    state.mainThread = std::this_thread::get_id();
    state.seconds = seconds;
}

void DisplayLoss::clearSteps() {
    DisplayLossState& state = displayLossState();
    const std::lock_guard guard(state.lock);
    state.steps = nullptr;
    state.main.reset();
}

bool DisplayLoss::isLoss(QtMsgType type, const QString& message) {
    // A warning as Qt logs it now; critical (qErrnoWarning) and fatal as other versions did.
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg) return false;
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

}  // namespace cobaltine
