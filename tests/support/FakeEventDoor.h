#pragma once
// FakeEventDoor: the event source of a scripted device. It opens FakeEventTransports, can be
// told that a permission is missing or that opening fails, and keeps every channel it opened.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "peripherals/contract/EventSource.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeEventTransport.h"

namespace cobaltine {

class FakeEventDoor : public std::enable_shared_from_this<FakeEventDoor> {
  public:
    explicit FakeEventDoor(std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>());

    [[nodiscard]] const std::shared_ptr<FakeClock>& clock() const { return clock_; }

    void setMissing(std::optional<SystemPermission> permission);
    void failOpening(std::optional<PeripheralError> error);
    // Runs on every channel as it opens (to script what the device sends).
    void onOpen(std::function<void(FakeEventTransport&)> script);

    // The source to hand to an exchange; it keeps this door alive. The door must be owned by a
    // shared_ptr.
    [[nodiscard]] EventSource source();
    [[nodiscard]] std::vector<std::shared_ptr<FakeEventTransport>> opened() const;

  private:
    std::shared_ptr<FakeClock> clock_;
    mutable std::mutex lock_;
    std::optional<SystemPermission> missing_;
    std::optional<PeripheralError> openFailure_;
    std::function<void(FakeEventTransport&)> script_;
    std::vector<std::shared_ptr<FakeEventTransport>> opened_;
};

}  // namespace cobaltine
