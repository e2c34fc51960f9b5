#pragma once
// FakeClock: a monotonic clock that only moves when a test (or a fake transport waiting on it)
// moves it, so timeouts take no real time and end the same way every run.
//
// Threads that wait on it (waitUntil) are woken whenever it moves; a test that needs a thread to
// be waiting before it moves the clock asks awaitWaiting first. A wait that nothing wakes for
// 60 s of real time stops the program: a test that forgot to move the clock fails rather than
// hanging.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>

#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

class FakeClock final : public MonotonicClock {
  public:
    // The real time a wait may go without any wake-up before the program stops.
    static constexpr std::chrono::seconds forgottenWait{60};

    [[nodiscard]] TimePoint now() const override;
    void advance(Seconds span);
    // Moves to `moment` unless the clock is already past it (it never goes back).
    void advanceTo(TimePoint moment);

    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   TimePoint deadline, const std::function<bool()>& ready) const override;

    // Threads waiting on this clock for a moment it has not reached. A thread whose deadline has
    // passed is leaving its wait and is not counted, so a test that moves the clock while threads
    // wait moves it once for each wait, however slowly that thread is scheduled.
    [[nodiscard]] std::size_t waiting() const;
    // Waits in real time, at most `within`, until at least `count` threads wait on this clock.
    bool awaitWaiting(std::size_t count, Seconds within) const;

  private:
    // One thread's wait: its lock and condition, reached while `alive`.
    struct Waiter {
        std::mutex use;  // held while the clock notifies it, so the wait outlives the notice
        bool alive = true;
        std::mutex* lock = nullptr;
        std::condition_variable* condition = nullptr;
        TimePoint deadline;
    };

    // Wakes every waiter: each is notified under its own lock, so a waiter that has checked the
    // time but not begun waiting yet cannot miss the move.
    void wakeWaiters();

    mutable std::mutex lock_;
    TimePoint now_{std::chrono::hours(1)};
    mutable std::mutex waitersLock_;
    mutable std::condition_variable waitersChanged_;
    mutable std::set<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace cobaltine
