#pragma once
// WorkerPool: a few threads sharing one FIFO of jobs, for blocking work that has no device
// worker yet (opening a candidate). offMain() runs its jobs on the shared pool.
#include <memory>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/JobQueue.h"

namespace cobaltine {

class WorkerPool {
  public:
    using Job = JobQueue::Job;

    WorkerPool(std::string_view suffix, int threads);
    // Takes no new jobs and waits for none: busy threads end on their own after their jobs.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    [[nodiscard]] const std::string& label() const { return queue_->label(); }

    // Queues `job`; false (the job is dropped) once the pool is gone. Any thread.
    bool post(Job job, std::stop_token token = {}) {
        return queue_->push(std::move(job), std::move(token));
    }

    // The pool of offMain(), made on first use and kept for the whole run.
    [[nodiscard]] static WorkerPool& shared();

  private:
    std::shared_ptr<JobQueue> queue_;
    std::vector<std::thread> threads_;
};

}  // namespace cobaltine
