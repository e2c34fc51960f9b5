#pragma once
// SleepWatch: hears logind's PrepareForSleep signal on the system bus and calls `onWake` when it
// says the computer woke (false). Without a system bus it logs that and never calls.
#include <QAction>
#include <QDBusConnection>
#include <functional>

namespace cobaltine {

class SleepWatch {
  public:
    SleepWatch(QDBusConnection systemBus, std::function<void()> onWake);
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

    [[nodiscard]] bool isListening() const { return isListening_; }

  private:
    // D-Bus delivers a signal only to a declared slot of a receiver; a checkable action offers
    // one taking the signal's one Boolean (setChecked), and tells of it through `toggled`. The
    // signal says true before sleeping and false after, so every wake is a change to false.
    QAction asleep_;
    bool isListening_ = false;
};

}  // namespace cobaltine
