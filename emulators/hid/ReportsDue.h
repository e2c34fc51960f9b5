#pragma once
// ReportsDue: what a test asks an emulated device to let happen once it has taken a number of
// reports more, counted as it counts them for a power cut: the user pressing one of its buttons
// while the program writes, say. The device counts under its own lock and runs what fell due
// once it let go of it, so that the action may call on the device as a test does.
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace cobaltine::testing {

class ReportsDue {
  public:
    // `action` falls due once `reports` more are taken (at least one), in place of any earlier.
    void after(int reports, std::function<void()> action) {
        left_ = reports;
        action_ = std::move(action);
        due_ = nullptr;
    }
    // Nothing falls due any more.
    void clear() { after(0, nullptr); }
    // One report more was taken; called under the device's lock.
    void taken() {
        if (left_ > 0 && --left_ == 0) due_ = std::exchange(action_, nullptr);
    }
    // What fell due, to run once the device's lock is let go; once.
    [[nodiscard]] std::function<void()> take() { return std::exchange(due_, nullptr); }
    // Takes what fell due under the device's `lock`, then runs it with the lock let go.
    void run(std::mutex& lock) {
        std::function<void()> due;
        {
            std::lock_guard guard(lock);
            due = take();
        }
        if (due) due();
    }

  private:
    int left_ = 0;
    std::function<void()> action_;
    std::function<void()> due_;
};

}  // namespace cobaltine::testing
