#pragma once
// HidSubscription: a backend's watch, kept running for as long as the subscription lives. Ending
// it (cancel() or destruction) returns only when no listener call runs any more, and none follows.
// It must not be ended from inside its own listener.
#include <functional>
#include <utility>

namespace cobaltine {

class HidSubscription {
  public:
    explicit HidSubscription(std::function<void()> stop) : stop_(std::move(stop)) {}
    ~HidSubscription() { cancel(); }
    HidSubscription(const HidSubscription&) = delete;
    HidSubscription& operator=(const HidSubscription&) = delete;

    void cancel() {
        if (stop_) std::exchange(stop_, nullptr)();
    }

  private:
    std::function<void()> stop_;
};

}  // namespace cobaltine
