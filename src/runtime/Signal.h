#pragma once
// Signal: tasks of one executor wait until something on that executor happens (the store's write
// session going idle), without polling.
//
//   for (;;) {
//       if (session.beginWriting()) break;
//       const bool woken = co_await idle.wait(token);
//       if (!woken) co_return;  // cancelled (or, with a time limit, the time passed)
//   }
//
// notify() wakes every task waiting at that moment, each through a post, never inside the call,
// so the notifier finishes what it was doing first; a task that waits after the call waits for
// the next one. A woken task looks again at what it waited for: another one may have taken it.
// wait() answers true when notified, false when the token was stopped (at once when it already
// was) or the time given passed. A signal may go before its waiters: they still end on their
// token or time.
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "peripherals/Require.h"
#include "peripherals/contract/MonotonicClock.h"
#include "runtime/Executor.h"
#include "runtime/Task.h"

namespace cobaltine {

class Signal {
    struct Waiter;

  public:
    class Awaiter {
      public:
        Awaiter(Signal& signal, std::stop_token token,
                std::optional<MonotonicClock::TimePoint> until)
            : signal_(signal), token_(std::move(token)), until_(until) {}
        ~Awaiter();
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;

        [[nodiscard]] bool await_ready() const noexcept { return token_.stop_requested(); }
        template <class Promise>
        void await_suspend(std::coroutine_handle<Promise> waiting) {
            COBALTINE_REQUIRE(&waiting.promise().context->executor == &signal_.executor_,
                              "a task waits for a signal of its own executor");
            suspend(waiting);
        }
        [[nodiscard]] bool await_resume() const noexcept;

      private:
        void suspend(std::coroutine_handle<> waiting);

        struct OnStop {
            std::shared_ptr<Waiter> waiter;
            Executor::Weak executor;
            void operator()() const;
        };

        Signal& signal_;
        std::stop_token token_;
        std::optional<MonotonicClock::TimePoint> until_;
        std::shared_ptr<Waiter> waiter_;
        std::optional<std::stop_callback<OnStop>> onStop_;
    };

    explicit Signal(Executor& executor) : executor_(executor) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Wakes every task waiting now. Executor thread only.
    void notify();
    // Waits for the next notify(), the token's stop, or `until` on the executor's clock.
    [[nodiscard]] Awaiter wait(std::stop_token token,
                               std::optional<MonotonicClock::TimePoint> until = std::nullopt) {
        return Awaiter(*this, std::move(token), until);
    }

  private:
    // Ends one wait, the first of notify, stop and time to come. Executor thread only.
    static void end(const std::shared_ptr<Waiter>& waiter, bool isNotified);

    Executor& executor_;
    // The waits begun since the last notify(); some may have ended on their token or time.
    std::vector<std::shared_ptr<Waiter>> waiting_;
};

}  // namespace cobaltine
