#pragma once
// next(stream, token): a task takes the next value of an AsyncStream without blocking its
// executor.
//
//   for (;;) {
//       auto notice = co_await next(notices, token);
//       if (!notice) break;  // ended or cancelled
//       gather(*notice);
//   }
//
// Answers the oldest value not yet taken, or none when the stream has ended and is empty, or
// when the token was stopped (at once if it already was). A value added by another thread
// resumes the task through a post to its executor.
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "peripherals/contract/AsyncStream.h"
#include "runtime/Task.h"

namespace cobaltine {

template <class T>
class NextAwaiter {
  public:
    NextAwaiter(AsyncStream<T>& stream, std::stop_token token)
        : stream_(stream), token_(std::move(token)) {}
    ~NextAwaiter() {
        onStop_.reset();  // waits for a callback running on another thread
        if (state_) {
            state_->isOver = true;
            stream_.setWakeup({});
        }
    }
    NextAwaiter(const NextAwaiter&) = delete;
    NextAwaiter& operator=(const NextAwaiter&) = delete;

    bool await_ready() {
        if (token_.stop_requested()) return true;
        value_ = stream_.poll();
        return value_ || stream_.isFinished();
    }

    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> waiting) {
        Executor::Weak executor = waiting.promise().context->executor.weak();
        state_ = std::make_shared<State>();
        state_->waiting = waiting;
        state_->stream = &stream_;
        stream_.setWakeup(
            [state = state_, executor] { executor.post([state] { state->wake(); }); });
        // A value or the end may have come before the wake-up was set.
        value_ = stream_.poll();
        if (value_ || stream_.isFinished()) {
            state_->isOver = true;
            return false;
        }
        onStop_.emplace(token_, OnStop{state_, executor});
        return true;
    }

    std::optional<T> await_resume() {
        if (state_ && state_->value) return std::move(state_->value);
        return std::move(value_);
    }

  private:
    // Shared by the awaiter, the stream's wake-up and the stop callback; touched on the executor
    // only.
    struct State {
        std::coroutine_handle<> waiting;
        AsyncStream<T>* stream = nullptr;  // valid until isOver
        std::optional<T> value;
        bool isOver = false;

        void wake() {
            if (isOver) return;
            value = stream->poll();
            if (!value && !stream->isFinished()) return;  // a value someone else took
            isOver = true;
            waiting.resume();
        }
    };

    struct OnStop {
        std::shared_ptr<State> state;
        Executor::Weak executor;
        void operator()() const {
            executor.post([state = state] {
                if (state->isOver) return;
                state->isOver = true;
                state->waiting.resume();
            });
        }
    };

    AsyncStream<T>& stream_;
    std::stop_token token_;
    std::optional<T> value_;
    std::shared_ptr<State> state_;
    std::optional<std::stop_callback<OnStop>> onStop_;
};

template <class T>
[[nodiscard]] NextAwaiter<T> next(AsyncStream<T>& stream, std::stop_token token) {
    return NextAwaiter<T>(stream, std::move(token));
}

}  // namespace cobaltine
