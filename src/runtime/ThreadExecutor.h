#pragma once
// ThreadExecutor: an executor on one thread of its own, the serial queue of a device source. Its
// label is the bundle identifier followed by a suffix (".bluetooth"), and the thread is named
// with the label's tail, as a DeviceWorker's is. Posts run in order; timers fire once, on the
// executor's clock, in deadline order (ties in the order set); jobs and timers run one at a time.
//
// The thread sleeps in poll(2) on an eventfd of its own until a post arrives or the next timer
// is due: nothing wakes it while it has nothing to do. A descriptor watch adds a descriptor of
// the caller's to that wait (a D-Bus connection's socket): before each wait the watch is asked
// again which events it waits for and until when at most, since both change as the descriptor's
// owner works, so one thread serves posts, timers and the descriptor. Destroying the executor runs
// neither the jobs still queued nor the timers pending. Destroyed by one of its own jobs (the last
// owner of a source let go there), it lets that job finish and its thread end on its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "runtime/Executor.h"

namespace cobaltine {

class ThreadExecutor final : public Executor {
  public:
    // A null clock is the system's.
    explicit ThreadExecutor(std::string_view suffix,
                            std::shared_ptr<const MonotonicClock> clock = nullptr);
    ~ThreadExecutor() override;

    [[nodiscard]] const std::string& label() const { return label_; }

    void post(Job job) override;
    [[nodiscard]] TimerId setTimer(MonotonicClock::TimePoint at, Job job) override;
    void cancelTimer(TimerId timer) override;
    [[nodiscard]] const MonotonicClock& clock() const override { return *clock_; }
    [[nodiscard]] bool isCurrent() const override;

    // What a watch waits for in the coming wait: poll(2) events, and the latest time point to
    // wake at even when the descriptor stays quiet (none: no bound).
    struct Interest {
        short events = 0;
        std::optional<MonotonicClock::TimePoint> deadline{};
    };
    using WatchId = std::uint64_t;
    // Adds `fd` to the thread's wait. `interest` is asked before every wait; `onReady` runs
    // with poll's revents when the descriptor is ready, or with 0 once the deadline is reached.
    // Both run on the executor's thread, which alone may watch and unwatch. The descriptor
    // stays the caller's; it must outlive the watch.
    [[nodiscard]] WatchId watch(int fd, std::move_only_function<Interest()> interest,
                                std::move_only_function<void(short revents)> onReady);
    // Removes a watch; an unknown id is ignored. Executor thread only.
    void unwatch(WatchId watch);

  private:
    // What the thread works on, shared with it so that it outlives an executor destroyed from
    // inside one of its jobs.
    class Loop;

    const std::string label_;
    const std::shared_ptr<const MonotonicClock> clock_;
    std::shared_ptr<Loop> loop_;
    std::thread thread_;
};

}  // namespace cobaltine
