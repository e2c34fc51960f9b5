/*
 * Keeps a settable time and wakes the threads blocked in waitUntil when it is moved. A move
 * changes now_ under lock_, releases it, then notifies each registered waiter under that waiter's
 * own lock. The woken thread reads the time again and leaves once its predicate holds or its
 * deadline is reached. lock_ and waitersLock_ are not held together.
 */
#include "tests/support/FakeClock.h"

#include <algorithm>
#include <vector>

#include "peripherals/Require.h"

namespace cobaltine {

MonotonicClock::TimePoint FakeClock::now() const {
    std::lock_guard guard(lock_);
    return now_;
}

void FakeClock::advance(Seconds span) {
    {
        // Released before wakeWaiters takes any waiter's lock: a waiting thread calls now() while
        // holding that lock, so keeping lock_ could deadlock.
        std::lock_guard guard(lock_);
        now_ = deadline(now_, span);
    }
    wakeWaiters();
}

void FakeClock::advanceTo(TimePoint moment) {
    {
        std::lock_guard guard(lock_);
        now_ = std::max(now_, moment);
    }
    wakeWaiters();
}

void FakeClock::wakeWaiters() {
    // The copied shared pointers keep each Waiter valid even if its thread erases it from waiters_
    // during the loop.
    std::vector<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard guard(waitersLock_);
        waiters.assign(waiters_.begin(), waiters_.end());
    }
    // No other lock of the clock is held here: a waiter registers while holding its own lock.
    for (const auto& waiter : waiters) {
        std::lock_guard use(waiter->use);
        // Once its wait has ended, the caller's mutex and condition may be gone, so neither is
        // touched.
        if (!waiter->alive) continue;
        std::lock_guard guard(*waiter->lock);
        waiter->condition->notify_all();
    }
}

bool FakeClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                          TimePoint deadline, const std::function<bool()>& ready) const {
    if (ready()) return true;
    auto waiter = std::make_shared<Waiter>();
    waiter->lock = lock.mutex();
    waiter->condition = &condition;
    waiter->deadline = deadline;
    {
        std::lock_guard guard(waitersLock_);
        waiters_.insert(waiter);
        waitersChanged_.notify_all();
    }
    // Registered before the time is read: a move after this reading notifies under `lock`,
    // which this thread holds until it waits.
    while (!ready() && now() < deadline) {
        const bool woken = condition.wait_for(lock, forgottenWait) == std::cv_status::no_timeout;
        COBALTINE_REQUIRE(woken || ready() || now() >= deadline,
                          "a wait on the fake clock was not woken for 60 s of real time: the "
                          "test never moved the clock past its deadline");
    }
    // Unregistered without `lock`: the clock takes `use` before a waiter's lock.
    lock.unlock();
    {
        // Blocks while a notification is in progress, so waitUntil cannot return and let the
        // condition be destroyed during it.
        std::lock_guard use(waiter->use);
        waiter->alive = false;
    }
    {
        std::lock_guard guard(waitersLock_);
        waiters_.erase(waiter);
        waitersChanged_.notify_all();
    }
    lock.lock();
    // Evaluated again because `lock` was released while unregistering.
    return ready();
}

std::size_t FakeClock::waiting() const {
    const TimePoint moment = now();
    std::lock_guard guard(waitersLock_);
    return static_cast<std::size_t>(std::count_if(
        waiters_.begin(), waiters_.end(),
        [&](const auto& waiter) { return waiter->deadline > moment; }));
}

bool FakeClock::awaitWaiting(std::size_t count, Seconds within) const {
    std::unique_lock guard(waitersLock_);
    return waitersChanged_.wait_for(guard, within, [&] { return waiters_.size() >= count; });
}

}  // namespace cobaltine
