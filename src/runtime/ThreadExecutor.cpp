#include "runtime/ThreadExecutor.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "peripherals/BundleIdentifier.h"
#include "peripherals/Require.h"
#include "runtime/JobQueue.h"
#include "runtime/TimerList.h"

namespace cobaltine {

class ThreadExecutor::Loop {
  public:
    explicit Loop(std::shared_ptr<const MonotonicClock> clock)
        : clock_(std::move(clock)), wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        COBALTINE_REQUIRE(wakeup_ >= 0, "an executor needs an eventfd to wake its thread");
    }
    ~Loop() {
        ::close(wakeup_);
        // Dropped unrun, outside the lock: their captures may post or log as they go.
        std::deque<Job> jobs;
        std::map<std::pair<MonotonicClock::TimePoint, TimerId>, Job> timers;
        {
            std::lock_guard guard(lock_);
            jobs.swap(jobs_);
            timers = timers_.takeAll();
        }
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    std::atomic<std::thread::id> thread{};

    void post(Job job) {
        {
            std::lock_guard guard(lock_);
            if (isStopping_) return;  // dropped on return, outside the lock
            jobs_.push_back(std::move(job));
        }
        wake();
    }

    TimerId setTimer(MonotonicClock::TimePoint at, Job job) {
        TimerId timer = 0;
        {
            std::lock_guard guard(lock_);
            timer = timers_.add(at, std::move(job));
        }
        wake();
        return timer;
    }

    void cancelTimer(TimerId timer) {
        Job dropped;
        std::lock_guard guard(lock_);
        dropped = timers_.cancel(timer);
    }

    void stop() {
        {
            std::lock_guard guard(lock_);
            isStopping_ = true;
        }
        wake();
    }

    void run(const std::string& label) {
        thread.store(std::this_thread::get_id());
        const std::string name = JobQueue::threadName(label);
        pthread_setname_np(pthread_self(), name.c_str());
        for (;;) {
            int sleep = 0;
            {
                std::unique_lock guard(lock_);
                if (isStopping_) return;
                if (Job job = takeReadyLocked()) {
                    guard.unlock();
                    job();
                    job = nullptr;
                    continue;
                }
                sleep = sleepLocked();
            }
            pollfd wait{.fd = wakeup_, .events = POLLIN, .revents = 0};
            if (::poll(&wait, 1, sleep) > 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(wakeup_, &count, sizeof count);
            }
        }
    }

  private:
    void wake() {
        const std::uint64_t one = 1;
        // A full counter already wakes the thread; nothing else can fail here.
        [[maybe_unused]] const auto written = ::write(wakeup_, &one, sizeof one);
    }

    // A posted job, else the earliest timer due (caller holds lock_).
    Job takeReadyLocked() {
        if (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            return job;
        }
        return timers_.takeDue(clock_->now());
    }

    // Milliseconds poll may sleep: until the next timer, or without end (caller holds lock_).
    int sleepLocked() const {
        const auto next = timers_.next();
        if (!next) return -1;
        using namespace std::chrono;
        // Rounded up, so the thread never wakes before the deadline only to sleep again at once.
        const auto left = ceil<milliseconds>(*next - clock_->now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    }

    const std::shared_ptr<const MonotonicClock> clock_;
    const int wakeup_;
    std::mutex lock_;
    std::deque<Job> jobs_;
    TimerList timers_;
    bool isStopping_ = false;
};

ThreadExecutor::ThreadExecutor(std::string_view suffix, std::shared_ptr<const MonotonicClock> clock)
    : label_(std::string(bundleIdentifier) + std::string(suffix)),
      clock_(clock ? std::move(clock) : MonotonicClock::system()),
      loop_(std::make_shared<Loop>(clock_)) {
    thread_ = std::thread([loop = loop_, label = label_] { loop->run(label); });
}

ThreadExecutor::~ThreadExecutor() {
    // The thread ends first, after the job it is running: no job runs while the tasks close.
    loop_->stop();
    if (isCurrent())
        thread_.detach();  // inside a job: the thread ends once that job returns
    else
        thread_.join();
    close();
}

bool ThreadExecutor::isCurrent() const {
    return loop_->thread.load() == std::this_thread::get_id();
}

void ThreadExecutor::post(Job job) {
    loop_->post(std::move(job));
}

Executor::TimerId ThreadExecutor::setTimer(MonotonicClock::TimePoint at, Job job) {
    return loop_->setTimer(at, std::move(job));
}

void ThreadExecutor::cancelTimer(TimerId timer) {
    loop_->cancelTimer(timer);
}

}  // namespace cobaltine
