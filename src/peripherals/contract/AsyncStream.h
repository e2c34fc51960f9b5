#pragma once
// AsyncStream<T>: a stream of values that a producer yields on one thread and a consumer takes on
// another. The buffer may keep only the newest N values, so a consumer that stops reading cannot
// make the producer's memory grow.
//
// The stream ends once: when the producer finishes it (the consumer still takes what is
// buffered, then sees the end), when the consumer cancels it or drops it (the buffer is dropped),
// or when the last Continuation is destroyed (the producer is gone). The termination handler
// runs exactly once, at that moment, on the thread that ended the stream and outside every lock.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

template <class T>
class AsyncStream {
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        std::deque<T> buffer;
        std::size_t newest = 0;  // 0 keeps everything
        bool isTerminated = false;
        std::function<void()> onTermination;
        std::function<void()> wakeup;

        // Marks the stream ended; the caller runs the returned handler after unlocking.
        std::function<void()> terminate(bool dropBuffer) {
            if (dropBuffer) buffer.clear();
            if (isTerminated) return {};
            isTerminated = true;
            return std::exchange(onTermination, {});
        }
    };

    // The producer side, shared by every copy of a Continuation; ends the stream when the last
    // copy goes away.
    struct Producer {
        std::shared_ptr<State> state;
        explicit Producer(std::shared_ptr<State> s) : state(std::move(s)) {}
        Producer(const Producer&) = delete;
        Producer& operator=(const Producer&) = delete;
        ~Producer() { end(*state, Ender::producer); }
    };

    enum class Ender { producer, consumer };

    static void end(State& state, Ender ender) {
        std::function<void()> handler;
        std::function<void()> wakeup;
        {
            std::lock_guard guard(state.lock);
            handler = state.terminate(ender == Ender::consumer);
            // The consumer that ends its own stream needs no wake-up; drop the callback so it
            // cannot outlive the reader it would resume.
            if (ender == Ender::consumer)
                state.wakeup = nullptr;
            else
                wakeup = state.wakeup;
        }
        state.changed.notify_all();
        if (handler) handler();
        if (wakeup) wakeup();
    }

  public:
    class Continuation {
      public:
        // Adds a value; with a full bounded buffer the oldest value is dropped. False once the
        // stream has ended (the value is dropped).
        bool yield(T value) const {
            std::function<void()> wakeup;
            State& state = *producer_->state;
            {
                std::lock_guard guard(state.lock);
                if (state.isTerminated) return false;
                state.buffer.push_back(std::move(value));
                if (state.newest > 0 && state.buffer.size() > state.newest)
                    state.buffer.pop_front();
                wakeup = state.wakeup;
            }
            state.changed.notify_all();
            if (wakeup) wakeup();
            return true;
        }

        // Ends the stream; what is buffered can still be taken.
        void finish() const { end(*producer_->state, Ender::producer); }

      private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<Producer> producer)
            : producer_(std::move(producer)) {}
        std::shared_ptr<Producer> producer_;
    };

    // A new stream that keeps the `newest` latest values not yet taken (0: all of them).
    [[nodiscard]] static std::pair<AsyncStream, Continuation> make(
        std::size_t newest = 0, std::function<void()> onTermination = {}) {
        auto state = std::make_shared<State>();
        state->newest = newest;
        state->onTermination = std::move(onTermination);
        return {AsyncStream(state), Continuation(std::make_shared<Producer>(state))};
    }

    AsyncStream(AsyncStream&& other) noexcept : state_(std::move(other.state_)) {}
    AsyncStream& operator=(AsyncStream&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { cancel(); }

    // The oldest buffered value, waiting for one at most `timeout`; none when the stream has
    // ended and nothing is left, or the time ran out.
    [[nodiscard]] std::optional<T> next(Seconds timeout) {
        if (!state_) return std::nullopt;
        const auto deadline = MonotonicClock::deadline(std::chrono::steady_clock::now(), timeout);
        std::unique_lock guard(state_->lock);
        state_->changed.wait_until(guard, deadline,
                                   [&] { return !state_->buffer.empty() || state_->isTerminated; });
        return takeLocked();
    }

    // The oldest buffered value without waiting.
    [[nodiscard]] std::optional<T> poll() {
        if (!state_) return std::nullopt;
        std::lock_guard guard(state_->lock);
        return takeLocked();
    }

    // The stream has ended and everything buffered has been taken.
    [[nodiscard]] bool isFinished() const {
        if (!state_) return true;
        std::lock_guard guard(state_->lock);
        return state_->isTerminated && state_->buffer.empty();
    }

    // Called, outside the stream's lock, after every value added and when the stream ends: lets
    // a reader that must not block (a coroutine on an executor) resume and poll().
    void setWakeup(std::function<void()> wakeup) {
        if (!state_) return;
        std::lock_guard guard(state_->lock);
        state_->wakeup = std::move(wakeup);
    }

    // The consumer stops: the buffer is dropped and the stream ends.
    void cancel() {
        if (state_) end(*state_, Ender::consumer);
    }

  private:
    explicit AsyncStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::optional<T> takeLocked() {
        if (state_->buffer.empty()) return std::nullopt;
        T value = std::move(state_->buffer.front());
        state_->buffer.pop_front();
        return value;
    }

    std::shared_ptr<State> state_;
};

}  // namespace cobaltine
