#include "runtime/Signal.h"

#include <algorithm>
#include <utility>

namespace cobaltine {

// Shared by the awaiter, the signal's list, its timer, its stop callback and the posts that end
// it; touched on the executor's thread only.
struct Signal::Waiter {
    Executor& executor;
    std::coroutine_handle<> waiting;
    std::optional<Executor::TimerId> timer;
    bool isOver = false;  // resumed, or the awaiting task is gone
    bool isNotified = false;
};

void Signal::end(const std::shared_ptr<Waiter>& waiter, bool isNotified) {
    if (waiter->isOver) return;
    waiter->isOver = true;
    waiter->isNotified = isNotified;
    if (waiter->timer) waiter->executor.cancelTimer(*waiter->timer);
    waiter->waiting.resume();
}

void Signal::notify() {
    std::vector<std::shared_ptr<Waiter>> woken = std::exchange(waiting_, {});
    for (std::shared_ptr<Waiter>& waiter : woken)
        if (!waiter->isOver) executor_.post([waiter = std::move(waiter)] { end(waiter, true); });
}

void Signal::Awaiter::OnStop::operator()() const {
    // Runs on the thread that stopped the token: only a post, so that the task resumes on its
    // executor and never inside request_stop().
    executor.post([waiter = waiter] { end(waiter, false); });
}

void Signal::Awaiter::suspend(std::coroutine_handle<> waiting) {
    waiter_ = std::make_shared<Waiter>(
        Waiter{.executor = signal_.executor_, .waiting = waiting, .timer = std::nullopt});
    std::erase_if(signal_.waiting_, [](const auto& other) { return other->isOver; });
    signal_.waiting_.push_back(waiter_);
    if (until_)
        waiter_->timer =
            signal_.executor_.setTimer(*until_, [waiter = waiter_] { end(waiter, false); });
    // Registered last: a token stopped meanwhile calls back at once, which posts.
    onStop_.emplace(token_, OnStop{waiter_, signal_.executor_.weak()});
}

bool Signal::Awaiter::await_resume() const noexcept {
    return waiter_ && waiter_->isNotified;
}

Signal::Awaiter::~Awaiter() {
    onStop_.reset();  // waits for a callback running on another thread
    if (waiter_ && !waiter_->isOver) {
        // The task is destroyed while it waits: its timer goes with it.
        waiter_->isOver = true;
        if (waiter_->timer) waiter_->executor.cancelTimer(*waiter_->timer);
    }
}

}  // namespace cobaltine
