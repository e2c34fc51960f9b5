#pragma once
// MonotonicClock: the time source of every deadline a transport wait is bounded by. Production
// code uses system(); tests hand in a clock they advance themselves, so a wait of seconds takes
// no real time and always ends the same way.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace cobaltine {

// A span of time in seconds, as the transports and exchanges take it (0.5s is Seconds{0.5}).
using Seconds = std::chrono::duration<double>;

class MonotonicClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~MonotonicClock() = default;
    [[nodiscard]] virtual TimePoint now() const = 0;

    // Waits on `condition` (with `lock` held, as a condition variable waits) until `ready`
    // answers true or this clock reaches `deadline`; what `ready` answers last. Every waker
    // notifies `condition`. The steady clock waits in real time; a clock that tests move wakes
    // its waiters whenever it moves, so a wait across threads ends on that clock's time.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                           TimePoint deadline, const std::function<bool()>& ready) const;

    // The process's steady clock.
    [[nodiscard]] static std::shared_ptr<const MonotonicClock> system();

    // `from` + `after`, saturated: a NaN or negative span gives `from`, one too long for the
    // clock's range gives the latest time point (converting it as it is would overflow).
    [[nodiscard]] static TimePoint deadline(TimePoint from, Seconds after);
};

}  // namespace cobaltine
