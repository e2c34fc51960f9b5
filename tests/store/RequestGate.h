#pragma once
// RequestGate: counts the requests a device object sends through a gated transport and holds one
// of them on the device's thread until the test releases it, so that a test can stop what the
// device's worker does at that very request.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace cobaltine::testing {

// Holds the request numbered `held` (from 0, counted from `start`).
class RequestGate {
  public:
    void start(std::optional<std::size_t> held) {
        const std::lock_guard guard(lock_);
        isCounting_ = true;
        count_ = 0;
        held_ = held;
    }
    // Called on the device's thread as each request goes out.
    void pass() {
        std::unique_lock guard(lock_);
        if (!isCounting_) return;
        if (held_ != count_++) return;
        isHolding_ = true;
        changed_.wait(guard, [this] { return !isHolding_; });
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
    [[nodiscard]] std::size_t count() {
        const std::lock_guard guard(lock_);
        return count_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool isCounting_ = false;
    bool isHolding_ = false;
    std::size_t count_ = 0;
    std::optional<std::size_t> held_;
};

}  // namespace cobaltine::testing
