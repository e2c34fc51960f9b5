#include "runtime/Sleep.h"

namespace cobaltine {

// Shared by the awaiter, its timer and its stop callback; touched on the executor's thread only.
struct SleepAwaiter::State {
    Executor& executor;
    std::coroutine_handle<> waiting;
    Executor::TimerId timer = 0;
    bool isOver = false;  // resumed, or the awaiting task is gone
    bool hasPassed = false;
};

void SleepAwaiter::OnStop::operator()() const {
    // Runs on the thread that stopped the token: only a post, so that the task resumes on its
    // executor and never inside request_stop().
    executor.post([state = state] {
        if (state->isOver) return;
        state->isOver = true;
        state->executor.cancelTimer(state->timer);
        state->waiting.resume();
    });
}

void SleepAwaiter::suspend(std::coroutine_handle<> waiting) {
    state_ = std::make_shared<State>(State{executor_, waiting});
    const auto at = MonotonicClock::deadline(executor_.clock().now(), span_);
    state_->timer = executor_.setTimer(at, [state = state_] {
        if (state->isOver) return;
        state->isOver = true;
        state->hasPassed = true;
        state->waiting.resume();
    });
    // Registered after the timer: a token stopped meanwhile calls back at once, which posts.
    onStop_.emplace(token_, OnStop{state_, executor_.weak()});
}

bool SleepAwaiter::await_resume() const noexcept {
    return state_ && state_->hasPassed;
}

SleepAwaiter::~SleepAwaiter() {
    onStop_.reset();  // waits for a callback running on another thread
    if (state_ && !state_->isOver) {
        // The task is destroyed while it waits: its timer goes with it.
        state_->isOver = true;
        executor_.cancelTimer(state_->timer);
    }
}

}  // namespace cobaltine
