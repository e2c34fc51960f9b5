#pragma once
// Task<T>: a coroutine of the main executor (the store's long flows: opening a candidate,
// retrying with a backoff, draining the write queue, gathering notices).
//
// A task is lazy: it starts when it is awaited by another task or spawned. Awaiting a task runs
// it at once on the same thread; when it finishes without suspending, the awaiting task goes on
// from the await itself instead of being resumed from inside the finished one, so a loop that
// awaits many tasks that finish at once does not grow the stack (symmetric transfer alone would
// rely on tail calls, which unoptimised and sanitised builds do not make). A spawned task starts
// through a post, runs and resumes only on its executor: every awaitable of the runtime (sleep,
// onDevice, offMain, next) resumes it there through a post or a timer, never on another thread.
//
// Rules for writing tasks:
// - No capturing lambda as a coroutine: the captures live in the lambda object, which is gone
//   when the task resumes. Write a function, or a lambda without captures taking parameters.
// - Parameters by value: a reference parameter dangles once the caller's statement has ended.
// - Never resume on a worker: device work goes through onDevice, which resumes on the executor.
// - Device operations never throw. An exception escaping a task is a programming error: it is
//   logged and stops the program, so that nothing fails unseen.
// - A cancelled task's waits end at once (sleep answers false, next answers none): a loop
//   stops when they say so, or it spins.
// - GCC 12 miscompiles two forms, and tests do not always show it, so neither is written:
//   - a co_await anywhere in the head of an if, while, for or switch (the awaiter is read
//     from a wrong place after the resumption): await into a named variable, then test it;
//   - a lambda with captures written inside a co_await expression (its captures are
//     destroyed twice): name the lambda first and hand it over with std::move.
//
//     for (;;) {
//         const bool passed = co_await sleep(executor, Seconds{180}, token);
//         if (!passed) break;
//         auto job = [device] { return refreshed(*device); };
//         auto state = co_await onDevice(worker, std::move(job));
//     }
//
// Destroying the executor destroys its unfinished tasks (their locals and the tasks they await)
// on the destroying thread; nothing of theirs resumes afterwards.
#include <coroutine>
#include <optional>
#include <stop_token>
#include <utility>

#include "runtime/Executor.h"

namespace cobaltine {

namespace detail {

// What every task of one spawned tree shares: its executor, its stop token and its root.
struct TaskContext {
    Executor& executor;
    std::stop_token token;
    std::coroutine_handle<> root;
};

struct TaskAccess {
    static void spawn(Executor& executor, std::coroutine_handle<> root, TaskContext*& slot,
                      std::stop_token token);
    // The root finished: its frame is destroyed and the executor forgets it.
    static void finish(TaskContext& context);
};

// Logs what escaped a task and stops the program.
[[noreturn]] void escapedTask() noexcept;

struct PromiseBase {
    TaskContext* context = nullptr;
    std::coroutine_handle<> continuation;
    // The awaiting task is still inside the call that started this one: on finishing, this
    // task returns to that call rather than resuming the awaiting task from here.
    bool isStartedInline = false;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) noexcept {
            PromiseBase& promise = done.promise();
            if (promise.isStartedInline) return std::noop_coroutine();
            if (promise.continuation) return promise.continuation;
            TaskAccess::finish(*promise.context);
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };

    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { escapedTask(); }
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> result;
    template <class U = T>
    void return_value(U&& value) {
        result.emplace(std::forward<U>(value));
    }
    T take() { return std::move(*result); }
};

template <>
struct Promise<void> : PromiseBase {
    void return_void() noexcept {}
    void take() noexcept {}
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
  public:
    struct promise_type : detail::Promise<T> {
        Task get_return_object() noexcept {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    struct Awaiter {
        std::coroutine_handle<promise_type> child;

        bool await_ready() noexcept { return false; }
        template <class Parent>
        bool await_suspend(std::coroutine_handle<Parent> parent) noexcept {
            auto& promise = child.promise();
            promise.continuation = parent;
            promise.context = parent.promise().context;
            promise.isStartedInline = true;
            child.resume();
            promise.isStartedInline = false;
            // Finished already: the awaiting task goes on without suspending. Otherwise the
            // child resumes it when it finishes, later, from a job of the executor.
            return !child.done();
        }
        T await_resume() { return child.promise().take(); }
    };

    // Runs the task within the awaiting one, on the same executor and token.
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

  private:
    friend void spawn(Executor&, Task<void>, std::stop_token);
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

// Starts `task` on `executor` through a post, as an unstructured task that owns itself until it
// finishes; `token` is the task's cancellation, handed to the device jobs it awaits. Executor
// thread only; a closed executor destroys the task unstarted.
void spawn(Executor& executor, Task<void> task, std::stop_token token = {});

}  // namespace cobaltine
