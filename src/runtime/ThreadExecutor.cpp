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
#include <vector>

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

    // Watches are touched on the loop's own thread only, so they need no lock.
    WatchId watch(int fd, std::move_only_function<Interest()> interest,
                  std::move_only_function<void(short)> onReady) {
        const WatchId id = ++lastWatch_;
        watches_.emplace(
            id, std::make_shared<Watch>(Watch{fd, std::move(interest), std::move(onReady)}));
        return id;
    }

    void unwatch(WatchId id) { watches_.erase(id); }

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
            waitAndServe(sleep);
        }
    }

  private:
    struct Watch {
        int fd;
        std::move_only_function<Interest()> interest;
        std::move_only_function<void(short)> onReady;
    };
    // One watch's part of a wait.
    struct Waiting {
        WatchId id;
        std::optional<MonotonicClock::TimePoint> deadline;
    };

    // Sleeps in poll on the wake-up descriptor and every watched one, at most `sleep` ms or
    // until the earliest watch deadline, then runs the watches that are ready or due.
    void waitAndServe(int sleep) {
        std::vector<pollfd> fds{pollfd{.fd = wakeup_, .events = POLLIN, .revents = 0}};
        std::vector<Waiting> waiting;
        const auto now = clock_->now();
        for (auto& [id, watch] : watches_) {
            const Interest interest = watch->interest();
            fds.push_back(pollfd{.fd = watch->fd, .events = interest.events, .revents = 0});
            waiting.push_back(Waiting{id, interest.deadline});
            if (interest.deadline) sleep = boundedSleep(sleep, *interest.deadline - now);
        }
        if (::poll(fds.data(), fds.size(), sleep) > 0 && fds[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeup_, &count, sizeof count);
        }
        const auto after = clock_->now();
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            const short revents = fds[i + 1].revents;
            const bool isDue = waiting[i].deadline && *waiting[i].deadline <= after;
            if (revents == 0 && !isDue) continue;
            // Held while it runs: an earlier watch's work may have removed it, or it removes
            // itself.
            const auto found = watches_.find(waiting[i].id);
            if (found == watches_.end()) continue;
            const std::shared_ptr<Watch> watch = found->second;
            watch->onReady(revents);
        }
    }

    // The shorter of a poll timeout (-1: none) and a time left, in whole milliseconds rounded up.
    static int boundedSleep(int sleep, std::chrono::steady_clock::duration left) {
        using namespace std::chrono;
        const auto ms = std::clamp<long long>(ceil<milliseconds>(left).count(), 0, INT_MAX);
        return sleep < 0 ? static_cast<int>(ms) : std::min(sleep, static_cast<int>(ms));
    }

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
    std::map<WatchId, std::shared_ptr<Watch>> watches_;
    WatchId lastWatch_ = 0;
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

ThreadExecutor::WatchId ThreadExecutor::watch(int fd, std::move_only_function<Interest()> interest,
                                              std::move_only_function<void(short)> onReady) {
    COBALTINE_REQUIRE(isCurrent(), "a descriptor is watched from its executor's thread");
    return loop_->watch(fd, std::move(interest), std::move(onReady));
}

void ThreadExecutor::unwatch(WatchId watch) {
    COBALTINE_REQUIRE(isCurrent(), "a descriptor is unwatched from its executor's thread");
    loop_->unwatch(watch);
}

}  // namespace cobaltine
