#include "app/shell/DeviceStoreLifecycle.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <memory>

#include "runtime/Task.h"

namespace cobaltine {

namespace {

// What the store's quit task tells the waiting loop; shared with the task, which may outlive the
// wait when the guard ended it.
struct QuitWait {
    bool isEnded = false;
    QEventLoop* loop = nullptr;  // none once the wait is over
};

Task<void> endingWait(Task<void> quitting, std::shared_ptr<QuitWait> wait) {
    co_await std::move(quitting);
    wait->isEnded = true;
    if (wait->loop) wait->loop->quit();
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
    if (!wait->isEnded) loop.exec(QEventLoop::ExcludeUserInputEvents);
    wait->loop = nullptr;
    return wait->isEnded;
}

bool DeviceStoreLifecycle::leaveTemporaryModes(double seconds) {
    return store_.leaveTemporaryModes(seconds);
}

}  // namespace cobaltine
