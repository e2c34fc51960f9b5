#include "app/shell/DeviceStoreLifecycle.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "runtime/Log.h"
#include "runtime/Task.h"

namespace cobaltine {

namespace {

const Log& lifecycleLog() {
    static const Log log("shell");
    return log;
}

// What the store's quit task tells the waiting loop; shared with the task, which may outlive the
// wait when the guard ended it.
struct QuitWait {
    std::optional<QuitOutcome> outcome;  // none until the store's quit ended
    QEventLoop* loop = nullptr;          // none once the wait is over
};

Task<void> endingWait(Task<QuitOutcome> quitting, std::shared_ptr<QuitWait> wait) {
    wait->outcome = co_await std::move(quitting);
    if (wait->loop) wait->loop->quit();
}

// Logs what was left open, each on its own line; true unless a device had not left its
// temporary mode (a write left open is named by its line alone).
bool isDone(const QuitOutcome& outcome) {
    for (const std::string& line : outcome.lines())
        lifecycleLog().notice("{}", line);
    return !outcome.isLeaving();
}

}  // namespace

void DeviceStoreLifecycle::start() {
    store_.start();
}

void DeviceStoreLifecycle::recheckPermissions() {
    spawn(executor_, store_.recheckPermissions(), calls_.get_token());
}

void DeviceStoreLifecycle::hurry() {
    spawn(executor_, store_.hurry(), calls_.get_token());
}

bool DeviceStoreLifecycle::quit(double seconds) {
    auto wait = std::make_shared<QuitWait>();
    spawn(executor_, endingWait(store_.quit(seconds), wait), calls_.get_token());
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    guard.setTimerType(Qt::PreciseTimer);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::duration<double>(seconds + quitGrace)));
    wait->loop = &loop;
    // The task starts through a post, so it has not ended yet. User input is held back until
    // the loop ends, so no click or key acts during the wait.
    if (!wait->outcome) loop.exec(QEventLoop::ExcludeUserInputEvents);
    wait->loop = nullptr;
    if (!wait->outcome) {
        lifecycleLog().notice("quit: the store's quit had not ended");
        return false;
    }
    return isDone(*wait->outcome);
}

bool DeviceStoreLifecycle::leaveTemporaryModes(double seconds) {
    return isDone(store_.leaveTemporaryModes(seconds));
}

}  // namespace cobaltine
