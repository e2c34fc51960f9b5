#pragma once
// sleep(executor, span, token): a task's wait on the executor's clock.
//
//   for (;;) {
//       const bool passed = co_await sleep(executor, Seconds{180}, token);
//       if (!passed) break;  // cancelled
//       refresh();
//   }
//
// Answers true when the time passed and false when the token was stopped: a token already
// stopped answers false at once without a timer, and a stop during the wait removes the timer
// and resumes the task through a post (never inside request_stop()). Every later sleep of a
// cancelled task answers false at once too, so a loop must stop on false or it spins.
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>

#include "peripherals/Require.h"
#include "peripherals/contract/MonotonicClock.h"
#include "runtime/Executor.h"
#include "runtime/Task.h"

namespace cobaltine {

class SleepAwaiter {
  public:
    SleepAwaiter(Executor& executor, Seconds span, std::stop_token token)
        : executor_(executor), span_(span), token_(std::move(token)) {}
    ~SleepAwaiter();
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;

    [[nodiscard]] bool await_ready() const noexcept { return token_.stop_requested(); }
    // The task must sleep on its own executor, or it would resume on another thread.
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> waiting) {
        COBALTINE_REQUIRE(&waiting.promise().context->executor == &executor_,
                          "a task sleeps on its own executor");
        suspend(waiting);
    }
    [[nodiscard]] bool await_resume() const noexcept;

  private:
    void suspend(std::coroutine_handle<> waiting);

    struct State;
    struct OnStop {
        std::shared_ptr<State> state;
        Executor::Weak executor;
        void operator()() const;
    };

    Executor& executor_;
    Seconds span_;
    std::stop_token token_;
    std::shared_ptr<State> state_;
    std::optional<std::stop_callback<OnStop>> onStop_;
};

[[nodiscard]] inline SleepAwaiter sleep(Executor& executor, Seconds span, std::stop_token token) {
    return SleepAwaiter(executor, span, std::move(token));
}

}  // namespace cobaltine
