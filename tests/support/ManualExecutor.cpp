/*
 * Runs posted jobs and timers only when the test calls a run method, on the calling thread. All of
 * them go through takeReady, which picks one job under the lock and lets the caller run it
 * unlocked, so a job can post or set timers itself. Timers follow the fake clock, while waits for
 * posts from other threads use real time.
 */
#include "tests/support/ManualExecutor.h"

namespace cobaltine {

ManualExecutor::ManualExecutor(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

ManualExecutor::~ManualExecutor() {
    close();
    // Jobs that never ran are dropped here; none of them owns a task.
    std::deque<Job> jobs;
    std::map<std::pair<MonotonicClock::TimePoint, TimerId>, Job> timers;
    {
        std::lock_guard guard(lock_);
        // Moved into locals that outlive the guard, so the jobs are destroyed unlocked and their
        // captures can call back into the executor.
        jobs.swap(jobs_);
        timers = timers_.takeAll();
    }
}

void ManualExecutor::post(Job job) {
    std::lock_guard guard(lock_);
    jobs_.push_back(std::move(job));
    posted_.notify_all();
}

Executor::TimerId ManualExecutor::setTimer(MonotonicClock::TimePoint at, Job job) {
    std::lock_guard guard(lock_);
    return timers_.add(at, std::move(job));
}

void ManualExecutor::cancelTimer(TimerId timer) {
    // Declared before the guard, so the cancelled job is destroyed after the unlock.
    Job dropped;
    std::lock_guard guard(lock_);
    dropped = timers_.cancel(timer);
}

ManualExecutor::Job ManualExecutor::takeReady() {
    std::lock_guard guard(lock_);
    if (!jobs_.empty()) {
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }
    // Posted jobs go first, even before an overdue timer. An empty Job ends the loop in
    // runUntilIdle.
    return timers_.takeDue(clock_->now());
}

std::size_t ManualExecutor::runUntilIdle() {
    std::size_t ran = 0;
    while (Job job = takeReady()) {
        job();
        ++ran;
    }
    return ran;
}

void ManualExecutor::advance(Seconds span) {
    const auto target = MonotonicClock::deadline(clock_->now(), span);
    runUntilIdle();
    // The next deadline is read afresh each round, so timers set by jobs count too: advancing 30 s
    // from 0 with a timer at 10 that sets one at 25 stops at 10, 25 and 30.
    for (;;) {
        MonotonicClock::TimePoint next;
        {
            std::lock_guard guard(lock_);
            const auto due = timers_.next();
            if (!due || *due > target) break;
            next = *due;
        }
        clock_->advanceTo(next);
        runUntilIdle();
    }
    clock_->advanceTo(target);
    runUntilIdle();
}

bool ManualExecutor::runPosted(Seconds within) {
    {
        std::unique_lock guard(lock_);
        const auto deadline = MonotonicClock::deadline(MonotonicClock::system()->now(), within);
        if (!posted_.wait_until(guard, deadline, [&] { return !jobs_.empty(); })) return false;
    }
    runUntilIdle();
    return true;
}

bool ManualExecutor::runUntil(const std::function<bool()>& done, Seconds within) {
    const auto deadline = MonotonicClock::deadline(MonotonicClock::system()->now(), within);
    for (;;) {
        runUntilIdle();
        if (done()) return true;
        std::unique_lock guard(lock_);
        // Only a post ends this wait early; a change to what `done` reads is noticed at the next
        // post or at the deadline.
        if (!posted_.wait_until(guard, deadline, [&] { return !jobs_.empty(); })) break;
    }
    return done();
}

std::size_t ManualExecutor::pendingTimers() const {
    std::lock_guard guard(lock_);
    return timers_.size();
}

}  // namespace cobaltine
