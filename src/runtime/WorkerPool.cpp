#include "runtime/WorkerPool.h"

#include <string>

#include "peripherals/BundleIdentifier.h"

namespace cobaltine {

WorkerPool::WorkerPool(std::string_view suffix, int threads)
    : queue_(std::make_shared<JobQueue>(std::string(bundleIdentifier) + std::string(suffix))) {
    for (int index = 0; index < threads; ++index)
        threads_.push_back(JobQueue::startThread(queue_));
}

WorkerPool::~WorkerPool() {
    queue_->close();
    for (auto& thread : threads_)
        thread.detach();
}

WorkerPool& WorkerPool::shared() {
    // Never destroyed: a blocking open may still run when the program ends, and nothing may
    // wait for it then.
    static auto* pool = new WorkerPool(".open", 4);
    return *pool;
}

}  // namespace cobaltine
