/*
 * Hands a spawned coroutine frame over to its executor, which holds its context from the posted
 * first resume until the root's final suspend, where finish() frees both; an exception that
 * escapes ends the program.
 */
#include "runtime/Task.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "runtime/Log.h"

namespace cobaltine {

namespace detail {

void TaskAccess::spawn(Executor& executor, std::coroutine_handle<> root, TaskContext*& slot,
                       std::stop_token token) {
    if (executor.isClosed_) {
        root.destroy();
        return;
    }
    auto context = std::make_unique<TaskContext>(TaskContext{executor, std::move(token), root});
    slot = context.get();
    executor.tasks_.emplace(context.get(), std::move(context));
    // Nothing else owns the frame; close() destroys it when the executor goes first.
    executor.post([root] { root.resume(); });
}

void TaskAccess::finish(TaskContext& context) {
    Executor& executor = context.executor;
    // Legal because the root is suspended at its final point. The context goes second, since the
    // frame's promise points to it.
    context.root.destroy();
    executor.tasks_.erase(&context);
}

void escapedTask() noexcept {
    std::string what = "unknown exception";
    try {
        // Rethrows the exception being handled, so this works only when called from
        // unhandled_exception().
        throw;
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    Log("runtime").error("exception escaped a task: {}", what);
    std::fprintf(stderr, "exception escaped a task: %s\n", what.c_str());
    std::abort();
}

}  // namespace detail

void spawn(Executor& executor, Task<void> task, std::stop_token token) {
    // Emptied so that the Task's destructor doesn't destroy the frame the executor now runs.
    auto handle = std::exchange(task.handle_, {});
    detail::TaskAccess::spawn(executor, handle, handle.promise().context, std::move(token));
}

}  // namespace cobaltine
