/*
 * Runs one thread on a shared queue; stopping closes the queue, then joins the thread or detaches
 * it.
 */
#include "runtime/DeviceWorker.h"

#include "peripherals/BundleIdentifier.h"

namespace cobaltine {

DeviceWorker::DeviceWorker(std::string_view suffix)
    : queue_(std::make_shared<JobQueue>(std::string(bundleIdentifier) + std::string(suffix))),
      thread_(JobQueue::startThread(queue_)) {}

DeviceWorker::~DeviceWorker() {
    if (thread_.joinable()) stop(Seconds{0});
}

bool DeviceWorker::stop(Seconds within) {
    queue_->close();
    if (isCurrent()) {
        // A thread cannot join itself; once detached, its own reference keeps the queue alive.
        if (thread_.joinable()) thread_.detach();
        return false;
    }
    const auto deadline = MonotonicClock::deadline(MonotonicClock::system()->now(), within);
    // std::thread has no timed join, so the wait is bounded here, before joining.
    const bool ended = queue_->waitUntilEnded(deadline);
    if (!thread_.joinable()) return ended;  // left to end on its own by an earlier stop
    if (ended) {
        thread_.join();
        return true;
    }
    thread_.detach();
    return false;
}

}  // namespace cobaltine
