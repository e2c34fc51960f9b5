#pragma once
// sync(executor, job): runs `job` on the executor's thread and waits for its result, for the
// synchronous hops of a source's public calls onto its queue. Called on the executor's own
// thread it would wait for itself, and on a closed executor it would wait forever: both stop
// the program.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "peripherals/Require.h"
#include "runtime/Executor.h"

namespace cobaltine {

namespace detail {

// What the waiting thread and the posted job share; the job may be dropped unrun by a closing
// executor, which its guard reports.
template <class Value>
struct SyncState {
    std::mutex lock;
    std::condition_variable changed;
    bool isDone = false;
    bool isDropped = false;
    std::optional<Value> value;
};

template <class Value>
struct SyncGuard {
    std::shared_ptr<SyncState<Value>> state;
    bool ran = false;
    explicit SyncGuard(std::shared_ptr<SyncState<Value>> shared) : state(std::move(shared)) {}
    SyncGuard(SyncGuard&& other) noexcept
        : state(std::move(other.state)), ran(std::exchange(other.ran, true)) {}
    SyncGuard(const SyncGuard&) = delete;
    ~SyncGuard() {
        if (!state || ran) return;
        std::lock_guard guard(state->lock);
        state->isDropped = true;
        state->changed.notify_all();
    }
};

}  // namespace detail

template <class F>
std::invoke_result_t<F&> sync(Executor& executor, F job) {
    using Result = std::invoke_result_t<F&>;
    using Value = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    COBALTINE_REQUIRE(!executor.isCurrent(),
                      "sync on an executor's own thread would wait for itself");
    auto state = std::make_shared<detail::SyncState<Value>>();
    executor.post([guard = detail::SyncGuard<Value>(state), job = std::move(job)]() mutable {
        std::optional<Value> value;
        if constexpr (std::is_void_v<Result>) {
            job();
            value.emplace(true);
        } else {
            value.emplace(job());
        }
        guard.ran = true;
        std::lock_guard lock(guard.state->lock);
        guard.state->value = std::move(value);
        guard.state->isDone = true;
        guard.state->changed.notify_all();
    });
    std::unique_lock lock(state->lock);
    state->changed.wait(lock, [&] { return state->isDone || state->isDropped; });
    COBALTINE_REQUIRE(state->isDone, "sync on a closed executor would wait forever");
    if constexpr (!std::is_void_v<Result>) return std::move(*state->value);
}

}  // namespace cobaltine
