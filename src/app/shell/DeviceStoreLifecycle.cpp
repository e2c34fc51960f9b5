#include "app/shell/DeviceStoreLifecycle.h"

#include <QCoreApplication>
#include <QEvent>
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

// Holds back the application's quit requests while the quit waits for the store. Qt 6.8 and
// later emit aboutToQuit, where the wait runs, from inside the first quit, and a second quit asked
// meanwhile (another signal, the menu's Quit) would end every event loop, the wait's as well, so
// what was queued just before quitting would never be written. The application is quitting
// already: the request has nothing left to do. (Qt 6.4 emits aboutToQuit after its loop has ended,
// where a quit does nothing.)
class QuitRequestsHeldDuringTheWait final : public QObject {
  public:
    QuitRequestsHeldDuringTheWait() { QCoreApplication::instance()->installEventFilter(this); }
    ~QuitRequestsHeldDuringTheWait() override {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    QuitRequestsHeldDuringTheWait(const QuitRequestsHeldDuringTheWait&) = delete;
    QuitRequestsHeldDuringTheWait& operator=(const QuitRequestsHeldDuringTheWait&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == QCoreApplication::instance() && event->type() == QEvent::Quit;
    }
};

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
    // the loop ends, so no click or key acts during the wait, and so is another quit.
    if (!wait->outcome) {
        const QuitRequestsHeldDuringTheWait held;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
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
