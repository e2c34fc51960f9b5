#pragma once
// RequestGate: counts the requests a device object sends through a gated transport and holds one
// of them on the device's thread until the test releases it, so that a test can stop what the
// device's worker does at that very request. Where asked, it keeps each request's bytes and each
// answer's, so that two runs can be compared request by request and read by read.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine::testing {

// Holds the request numbered `held` (from 0, counted from `start`).
class RequestGate {
  public:
    void start(std::optional<std::size_t> held, bool records = false) {
        const std::lock_guard guard(lock_);
        isCounting_ = true;
        count_ = 0;
        held_ = held;
        isHeldPassing_ = false;
        afterHeld_ = nullptr;
        records_ = records;
        sent_.clear();
        answers_.clear();
    }
    // Called on the device's thread as it holds a request: the test's executor, which waits for
    // posted work, is woken at once instead of at the end of its wait.
    void onHold(std::function<void()> wake) {
        const std::lock_guard guard(lock_);
        wake_ = std::move(wake);
    }
    // Called on the device's thread as each request goes out, with its bytes.
    void pass(ByteView request = {}) {
        std::unique_lock guard(lock_);
        if (!isCounting_) return;
        if (records_) sent_.emplace_back(request.begin(), request.end());
        if (held_ != count_++) return;
        isHolding_ = true;
        if (wake_) wake_();
        changed_.wait(guard, [this] { return !isHolding_; });
        isHeldPassing_ = true;
    }
    // Called on the device's thread once a request went through (the device took it); runs the
    // hook set for the held one.
    void passed() {
        std::function<void()> hook;
        {
            const std::lock_guard guard(lock_);
            if (!isHeldPassing_) return;
            isHeldPassing_ = false;
            hook = afterHeld_;
        }
        if (hook) hook();
    }
    // Called on the device's thread with each answer the device gave, where kept.
    void answered(ByteView answer) {
        const std::lock_guard guard(lock_);
        if (isCounting_ && records_)
            answers_.push_back({count_, Bytes(answer.begin(), answer.end())});
    }
    // What runs on the device's thread once the held request went through.
    void setAfterHeld(std::function<void()> hook) {
        const std::lock_guard guard(lock_);
        afterHeld_ = std::move(hook);
    }
    [[nodiscard]] bool isHolding() {
        const std::lock_guard guard(lock_);
        return isHolding_;
    }
    void release() {
        const std::lock_guard guard(lock_);
        isHolding_ = false;
        held_.reset();
        changed_.notify_all();
    }
    // Lets the held request go and holds the one after it.
    void step() {
        const std::lock_guard guard(lock_);
        isHolding_ = false;
        held_ = count_;
        changed_.notify_all();
    }
    // Lets the held request go and holds the one numbered `at`, a later one.
    void holdAt(std::size_t at) {
        const std::lock_guard guard(lock_);
        isHolding_ = false;
        held_ = at;
        changed_.notify_all();
    }
    [[nodiscard]] std::size_t count() {
        const std::lock_guard guard(lock_);
        return count_;
    }
    // The bytes of every request since `start`, where it was asked to keep them.
    [[nodiscard]] std::vector<Bytes> sent() {
        const std::lock_guard guard(lock_);
        return sent_;
    }

    // An answer the device gave once `after` requests had gone out.
    struct Answer {
        std::size_t after = 0;
        Bytes bytes;
        bool operator==(const Answer&) const = default;
    };
    // The answers since `start`, where it was asked to keep them.
    [[nodiscard]] std::vector<Answer> answers() {
        const std::lock_guard guard(lock_);
        return answers_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool isCounting_ = false;
    bool isHolding_ = false;
    bool records_ = false;
    bool isHeldPassing_ = false;
    std::function<void()> afterHeld_;
    std::size_t count_ = 0;
    std::optional<std::size_t> held_;
    std::vector<Bytes> sent_;
    std::vector<Answer> answers_;
    std::function<void()> wake_;
};

}  // namespace cobaltine::testing
