#pragma once
// JobQueue: the FIFO of jobs that one or more threads take from (a device worker has one thread,
// the off-main pool a few). Each job carries a stop token, which the running thread makes the
// job's cancellation for driver code (JobCancellation). Shared by its owner and its threads, so
// a thread the owner stopped waiting for keeps what it needs until it ends.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

class JobQueue {
  public:
    using Job = std::move_only_function<void()>;

    explicit JobQueue(std::string label) : label_(std::move(label)) {}

    // The full label (for logs); threads are named with its tail.
    [[nodiscard]] const std::string& label() const { return label_; }

    // Queues a job; false (the job is dropped) once the queue is closed.
    bool push(Job job, std::stop_token token);
    // Takes no new jobs; the threads run what is queued, then end.
    void close();
    // Waits until every thread has ended or `deadline` passed; true when they ended.
    bool waitUntilEnded(MonotonicClock::TimePoint deadline);
    // True on one of this queue's threads.
    [[nodiscard]] bool isCurrent() const;

    // Starts one more thread on `queue`: it names itself, then runs jobs until the queue is
    // closed and empty. The thread keeps the queue alive until it ends.
    [[nodiscard]] static std::thread startThread(std::shared_ptr<JobQueue> queue);

    // The last bytes of `label` that fit a thread name (15 bytes), never starting inside a
    // UTF-8 sequence.
    [[nodiscard]] static std::string threadName(std::string_view label);

  private:
    void run();

    struct Entry {
        Job job;
        std::stop_token token;
    };

    const std::string label_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Entry> jobs_;
    bool isClosed_ = false;
    int threads_ = 0;  // started and not yet ended
};

}  // namespace cobaltine
