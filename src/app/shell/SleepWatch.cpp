/*
 * Turns logind's sleep signal into wake calls through a checkable action, whose toggled signal
 * tells of changes.
 */
#include "app/shell/SleepWatch.h"

#include "runtime/Log.h"

namespace cobaltine {

SleepWatch::SleepWatch(QDBusConnection systemBus, std::function<void()> onWake) {
    // An action that is not checkable emits no toggled. It starts unchecked, so a false with no
    // true before it calls nothing.
    asleep_.setCheckable(true);
    QObject::connect(&asleep_, &QAction::toggled, [onWake = std::move(onWake)](bool isAsleep) {
        if (!isAsleep && onWake) onWake();
    });
    isListening_ = systemBus.isConnected() &&
                   systemBus.connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "PrepareForSleep", &asleep_,
                                     SLOT(setChecked(bool)));
    if (!isListening_) Log("shell").notice("no system bus: waking is not noticed");
}

}  // namespace cobaltine
