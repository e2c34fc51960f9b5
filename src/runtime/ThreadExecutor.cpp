#include "runtime/ThreadExecutor.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "peripherals/BundleIdentifier.h"
#include "peripherals/Require.h"
#include "runtime/JobQueue.h"

namespace cobaltine {

ThreadExecutor::ThreadExecutor(std::string_view suffix, std::shared_ptr<const MonotonicClock> clock)
    : label_(std::string(bundleIdentifier) + std::string(suffix)),
      clock_(clock ? std::move(clock) : MonotonicClock::system()),
      wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    COBALTINE_REQUIRE(wakeup_ >= 0, "an executor needs an eventfd to wake its thread");
    thread_ = std::thread([this] { run(); });
}

ThreadExecutor::~ThreadExecutor() {
    COBALTINE_REQUIRE(!isCurrent(), "an executor cannot end its own thread from inside");
    // The thread ends first, after the job it is running: no job runs while the tasks close.
    {
        std::lock_guard guard(lock_);
        isStopping_ = true;
    }
    wake();
    thread_.join();
    close();
    ::close(wakeup_);
    // Dropped unrun, outside the lock: their captures may post or log as they go.
    std::deque<Job> jobs;
    std::map<std::pair<MonotonicClock::TimePoint, TimerId>, Job> timers;
    {
        std::lock_guard guard(lock_);
        jobs.swap(jobs_);
        timers.swap(timers_);
    }
}

bool ThreadExecutor::isCurrent() const {
    return threadID_.load() == std::this_thread::get_id();
}

void ThreadExecutor::post(Job job) {
    {
        std::lock_guard guard(lock_);
        if (!isStopping_) {
            jobs_.push_back(std::move(job));
            job = nullptr;
        }
    }
    if (job) {
        job = nullptr;  // dropped: the executor is ending
        return;
    }
    wake();
}

Executor::TimerId ThreadExecutor::setTimer(MonotonicClock::TimePoint at, Job job) {
    TimerId timer = 0;
    {
        std::lock_guard guard(lock_);
        timer = nextTimer_++;
        timers_.emplace(std::pair{at, timer}, std::move(job));
        deadlines_.emplace(timer, at);
    }
    wake();
    return timer;
}

void ThreadExecutor::cancelTimer(TimerId timer) {
    Job dropped;
    std::lock_guard guard(lock_);
    const auto found = deadlines_.find(timer);
    if (found == deadlines_.end()) return;
    auto node = timers_.extract(std::pair{found->second, timer});
    deadlines_.erase(found);
    dropped = std::move(node.mapped());
}

void ThreadExecutor::wake() {
    const std::uint64_t one = 1;
    // A full counter already wakes the thread; nothing else can fail here.
    [[maybe_unused]] const auto written = ::write(wakeup_, &one, sizeof one);
}

ThreadExecutor::Job ThreadExecutor::takeReadyLocked() {
    if (!jobs_.empty()) {
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }
    if (!timers_.empty() && timers_.begin()->first.first <= clock_->now()) {
        auto node = timers_.extract(timers_.begin());
        deadlines_.erase(node.key().second);
        return std::move(node.mapped());
    }
    return nullptr;
}

int ThreadExecutor::sleepLocked() const {
    if (timers_.empty()) return -1;
    using namespace std::chrono;
    // Rounded up, so the thread never wakes before the deadline only to sleep again at once.
    const auto left = ceil<milliseconds>(timers_.begin()->first.first - clock_->now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

void ThreadExecutor::run() {
    threadID_.store(std::this_thread::get_id());
    const std::string name = JobQueue::threadName(label_);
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
        const int ready = ::poll(&wait, 1, sleep);
        if (ready > 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeup_, &count, sizeof count);
        }
    }
}

}  // namespace cobaltine
