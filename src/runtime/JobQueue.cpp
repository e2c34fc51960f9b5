#include "runtime/JobQueue.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "peripherals/contract/JobCancellation.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

thread_local const JobQueue* runningQueue = nullptr;

// Device operations never throw; one that does is a programming error that must not pass unseen.
void runJob(JobQueue::Job& job, const std::string& label) noexcept {
    try {
        job();
    } catch (const std::exception& error) {
        Log("runtime").error("exception escaped a job of {}: {}", label, error.what());
        std::fprintf(stderr, "exception escaped a job of %s: %s\n", label.c_str(), error.what());
        std::abort();
    } catch (...) {
        Log("runtime").error("exception escaped a job of {}", label);
        std::fprintf(stderr, "exception escaped a job of %s\n", label.c_str());
        std::abort();
    }
}

}  // namespace

bool JobQueue::push(Job job, std::stop_token token) {
    {
        std::lock_guard guard(lock_);
        if (!isClosed_) {
            jobs_.push_back({std::move(job), std::move(token)});
            changed_.notify_all();
            return true;
        }
    }
    job = nullptr;  // outside the lock: its captures may own much
    return false;
}

void JobQueue::close() {
    std::lock_guard guard(lock_);
    isClosed_ = true;
    changed_.notify_all();
}

bool JobQueue::waitUntilEnded(MonotonicClock::TimePoint deadline) {
    std::unique_lock guard(lock_);
    return changed_.wait_until(guard, deadline, [&] { return threads_ == 0; });
}

bool JobQueue::isCurrent() const {
    return runningQueue == this;
}

std::thread JobQueue::startThread(std::shared_ptr<JobQueue> queue) {
    {
        // Counted before it starts, so that a wait right after never misses it.
        std::lock_guard guard(queue->lock_);
        ++queue->threads_;
    }
    return std::thread([queue = std::move(queue)] { queue->run(); });
}

void JobQueue::run() {
    const std::string name = threadName(label_);
    pthread_setname_np(pthread_self(), name.c_str());
    runningQueue = this;
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] { return !jobs_.empty() || isClosed_; });
        if (jobs_.empty()) break;
        Entry entry = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        {
            JobCancellation scope(std::move(entry.token));
            runJob(entry.job, label_);
            entry.job = nullptr;  // captures end on this thread, before the next job
        }
        guard.lock();
    }
    --threads_;
    runningQueue = nullptr;
    changed_.notify_all();
}

std::string JobQueue::threadName(std::string_view label) {
    constexpr std::size_t limit = 15;  // a Linux thread name is 16 bytes with its terminator
    std::size_t start = label.size() > limit ? label.size() - limit : 0;
    while (start < label.size() && (static_cast<unsigned char>(label[start]) & 0xC0) == 0x80)
        ++start;
    return std::string(label.substr(start));
}

}  // namespace cobaltine
