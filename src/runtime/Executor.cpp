#include "runtime/Executor.h"

#include "peripherals/Require.h"
#include "runtime/Task.h"

namespace cobaltine {

struct Executor::Weak::Gate {
    std::mutex lock;
    Executor* executor = nullptr;
};

bool Executor::Weak::post(Job job) const {
    {
        std::lock_guard guard(gate_->lock);
        if (gate_->executor) {
            gate_->executor->post(std::move(job));
            return true;
        }
    }
    // Dropped here, outside the lock: its captures may be the last owners of large state.
    job = nullptr;
    return false;
}

Executor::Executor() : gate_(std::make_shared<Weak::Gate>()) {
    gate_->executor = this;
}

Executor::~Executor() {
    COBALTINE_REQUIRE(isClosed_, "an executor must call close() first in its destructor");
}

void Executor::close() {
    {
        std::lock_guard guard(gate_->lock);
        gate_->executor = nullptr;
    }
    isClosed_ = true;
    // Destroying a task may end others' awaits (its awaiters cancel their timers here, while
    // the concrete executor still works), never start new ones: spawn refuses once closed.
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& [context, owned] : tasks)
        owned->root.destroy();
}

}  // namespace cobaltine
