/*
 * Keeps the jobs in a map ordered by deadline, under one lock that the timer and its thread share
 * through State. schedule inserts a job and starts the thread if needed; run sleeps until the
 * earliest deadline, takes that job out and calls it with the lock released. Two conditions carry
 * the signals: changed wakes the thread, idle wakes awaitIdle.
 */
#include "turtle_beach_device/Swarm2Timer.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace cobaltine::turtlebeach {

struct Swarm2Timer::State {
    std::shared_ptr<const MonotonicClock> clock;
    mutable std::mutex lock;
    std::condition_variable changed;       // a job added, the timer stopping, the clock moving
    mutable std::condition_variable idle;  // a job finished
    std::multimap<MonotonicClock::TimePoint, Job> jobs;
    bool running = false;
    bool stopping = false;

    // Call with the lock held; the earliest key is enough, as the map is sorted.
    [[nodiscard]] bool hasDueLocked() const {
        return !jobs.empty() && jobs.begin()->first <= clock->now();
    }
};

Swarm2Timer::Swarm2Timer(std::shared_ptr<const MonotonicClock> clock)
    : state_(std::make_shared<State>()) {
    state_->clock = std::move(clock);
}

Swarm2Timer::~Swarm2Timer() {
    {
        const std::lock_guard hold(state_->lock);
        state_->stopping = true;
        state_->jobs.clear();
    }
    state_->changed.notify_all();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();  // the thread keeps the state alive and ends on `stopping`
    else
        thread_.join();
}

void Swarm2Timer::schedule(Seconds after, Job job) {
    {
        const std::lock_guard hold(state_->lock);
        if (state_->stopping) return;
        state_->jobs.emplace(MonotonicClock::deadline(state_->clock->now(), after), std::move(job));
        // The thread captures the shared state and not the timer, so it can finish after the timer
        // is gone.
        if (!thread_.joinable()) thread_ = std::thread([state = state_] { run(state); });
    }
    state_->changed.notify_all();
}

bool Swarm2Timer::awaitIdle(Seconds within) const {
    std::unique_lock hold(state_->lock);
    return state_->idle.wait_for(hold, within, [this] {
        return !state_->running && (state_->stopping || !state_->hasDueLocked());
    });
}

std::size_t Swarm2Timer::pending() const {
    const std::lock_guard hold(state_->lock);
    return state_->jobs.size();
}

void Swarm2Timer::run(const std::shared_ptr<State>& state) {
    std::unique_lock hold(state->lock);
    while (!state->stopping) {
        if (state->jobs.empty()) {
            state->changed.wait(hold, [&] { return state->stopping || !state->jobs.empty(); });
            continue;
        }
        const auto due = state->jobs.begin()->first;
        state->clock->waitUntil(hold, state->changed, due, [&] {
            // An earlier job added during the wait ends it, so the loop starts again with the new
            // deadline.
            return state->stopping || state->jobs.empty() || state->jobs.begin()->first < due ||
                   state->clock->now() >= due;
        });
        if (state->stopping || !state->hasDueLocked()) continue;
        Job job = std::move(state->jobs.begin()->second);
        state->jobs.erase(state->jobs.begin());
        // Set under the same lock that removed the job, so awaitIdle cannot see it neither waiting
        // nor running.
        state->running = true;
        // Released so that the job itself can call schedule without deadlock.
        hold.unlock();
        job();
        job = nullptr;  // whatever the job held goes before the timer counts as idle
        hold.lock();
        state->running = false;
        state->idle.notify_all();
    }
    state->running = false;
    state->idle.notify_all();
}

}  // namespace cobaltine::turtlebeach
