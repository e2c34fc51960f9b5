/*
 * Hands out an EventSource whose two callbacks share ownership of the door and read its settings
 * at call time. Changes through setMissing, failOpening or onOpen therefore reach sources handed
 * out earlier. A successful open records its channel and then runs the script, while a failed one
 * records nothing.
 */
#include "tests/support/FakeEventDoor.h"

#include <utility>

namespace cobaltine {

FakeEventDoor::FakeEventDoor(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

void FakeEventDoor::setMissing(std::optional<SystemPermission> permission) {
    std::lock_guard guard(lock_);
    missing_ = permission;
}

void FakeEventDoor::failOpening(std::optional<PeripheralError> error) {
    std::lock_guard guard(lock_);
    openFailure_ = error;
}

void FakeEventDoor::onOpen(std::function<void(FakeEventTransport&)> script) {
    std::lock_guard guard(lock_);
    script_ = std::move(script);
}

EventSource FakeEventDoor::source() {
    auto self = shared_from_this();
    return EventSource{
        .missing =
            [self] {
                std::lock_guard guard(self->lock_);
                return self->missing_;
            },
        .open = [self](EventDelivery delivery) -> Result<std::shared_ptr<EventTransport>> {
            std::function<void(FakeEventTransport&)> script;
            auto channel = std::make_shared<FakeEventTransport>(delivery, self->clock_);
            {
                std::lock_guard guard(self->lock_);
                if (self->openFailure_) return fail(*self->openFailure_);
                self->opened_.push_back(channel);
                script = self->script_;
            }
            // Runs on a copy after the lock is released, so the script may call opened() or the
            // setters without deadlocking on the non-recursive mutex.
            if (script) script(*channel);
            return channel;
        },
    };
}

std::vector<std::shared_ptr<FakeEventTransport>> FakeEventDoor::opened() const {
    std::lock_guard guard(lock_);
    return opened_;
}

}  // namespace cobaltine
