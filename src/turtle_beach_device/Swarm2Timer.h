#pragma once
// Swarm2Timer: the small timer thread on which a Swarm II link runs its deferred work (closing an
// idle receiver session). Jobs run one at a time, in the order they fall due, on the timer's own
// thread, never on the device worker or the main executor.
//
// Time comes from a MonotonicClock and every wait goes through its waitUntil, so a timer over a
// clock that tests move runs its due jobs when they move it; `awaitIdle` lets such a test wait
// until every due job has run. The thread starts with the first job. Destroying the timer drops
// the jobs not yet due; when that happens on the timer's own thread (its job released the last
// owner), the thread is let go instead of joined.
#include <functional>
#include <memory>
#include <thread>

#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine::turtlebeach {

class Swarm2Timer {
  public:
    using Job = std::function<void()>;

    explicit Swarm2Timer(std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());
    ~Swarm2Timer();
    Swarm2Timer(const Swarm2Timer&) = delete;
    Swarm2Timer& operator=(const Swarm2Timer&) = delete;

    // Runs `job` once `after` has passed on the clock.
    void schedule(Seconds after, Job job);
    // Waits in real time, at most `within`, until no job is due or running; whether that came.
    bool awaitIdle(Seconds within) const;
    // Jobs waiting, due or not.
    [[nodiscard]] std::size_t pending() const;

  private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace cobaltine::turtlebeach
