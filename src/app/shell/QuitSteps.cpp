#include "app/shell/QuitSteps.h"

#include <QtGlobal>
#include <utility>

#include "runtime/Log.h"

namespace cobaltine {

namespace {

const Log& quitStepsLog() {
    static const Log log("shell");
    return log;
}

}  // namespace

QuitSteps::QuitSteps(StoreLifecycle& lifecycle, std::shared_ptr<SoftwareKeyboards> keyboards,
                     double seconds)
    : lifecycle_(lifecycle), keyboards_(std::move(keyboards)), seconds_(seconds) {}

void QuitSteps::run(Wait wait) {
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
    } else if (isBlocking) {
        // The quit path asked them already and waits for them beneath this call, in its event
        // loop; they are not asked twice.
        quitStepsLog().notice(
            "quitting without the display: the quit path already asked the devices to leave");
    }
    if (isUnmapping_.exchange(true)) return;
    if (keyboards_) keyboards_->removeAll();
    quitStepsLog().notice("quit: temporary modes left, key mappings removed");
    qInfo("Cobaltine quit: temporary modes left, key mappings removed");
}

}  // namespace cobaltine
