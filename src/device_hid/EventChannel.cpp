/*
 * Carries input reports from a reader to whoever uses the channel. The reader's sink and the
 * channel share a Core, whose lock guards the queue and the closed flag. Each fitting report is
 * either queued, to be taken by receive, or passed on to the observers. Closing marks the Core
 * first and stops the reader afterwards.
 */
#include "device_hid/EventChannel.h"

#include "peripherals/contract/ReportObservers.h"

namespace cobaltine {

EventChannel::Core::Core(EventFormat format, EventDelivery delivery)
    : format(std::move(format)), delivery(delivery), arrivals(ReportObservers::make()) {}

Result<std::shared_ptr<EventChannel>> EventChannel::open(HidBackend& backend, const HidNode& device,
                                                         EventFormat format,
                                                         EventDelivery delivery) {
    auto connection = backend.open(device);
    if (!connection) return fail(PeripheralError::transport);
    auto core = std::make_shared<Core>(std::move(format), delivery);
    return std::shared_ptr<EventChannel>(new EventChannel(std::move(core), std::move(*connection)));
}

// The sink captures the Core and not the channel, so it keeps alive what it writes to. `core_` is
// declared before `reader_` and so is already set when the capture copies it.
EventChannel::EventChannel(std::shared_ptr<Core> core, std::unique_ptr<HidConnection> connection)
    : core_(std::move(core)),
      reader_(std::move(connection), queueSuffix,
              [core = core_](Bytes report) { core->deliver(std::move(report)); }) {}

EventChannel::~EventChannel() {
    close();
}

void EventChannel::Core::deliver(Bytes report) {
    // The format is const and needs no lock, so unfitting reports are dropped without holding up a
    // waiting receive.
    if (!format.accepts(report)) return;
    {
        std::lock_guard guard(lock);
        if (isClosed) return;
        if (delivery == EventDelivery::queued) {
            // With 32 reports waiting, the 33rd pushes out the oldest and the count stays at 32.
            if (inbox.size() == inboxLimit) inbox.pop_front();
            inbox.push_back(std::move(report));
            changed.notify_all();
            return;
        }
    }
    // The lock is released by now. It is not recursive, so an observer that reached for it again
    // on this thread would deadlock.
    arrivals->deliver(report);
}

Result<Bytes> EventChannel::receive(Seconds timeout) {
    // The deadline is fixed once, so early wake-ups do not lengthen the wait: with a timeout of 2
    // s, a wake-up after 1.5 s leaves 0.5 s.
    const auto deadline = MonotonicClock::deadline(MonotonicClock::system()->now(), timeout);
    std::unique_lock guard(core_->lock);
    for (;;) {
        if (!core_->inbox.empty()) {
            Bytes report = std::move(core_->inbox.front());
            core_->inbox.pop_front();
            return report;
        }
        if (core_->isClosed) return fail(PeripheralError::transport);
        // A timeout counts only if the queue is still empty and the channel open. Otherwise the
        // loop runs again and returns the late report or the closed error.
        if (core_->changed.wait_until(guard, deadline) == std::cv_status::timeout &&
            core_->inbox.empty() && !core_->isClosed)
            return fail(PeripheralError::timeout);
    }
}

void EventChannel::close() {
    {
        std::lock_guard guard(core_->lock);
        if (core_->isClosed) return;
        core_->isClosed = true;
        core_->inbox.clear();
        core_->changed.notify_all();
    }
    // Stopped outside the lock, because the sink takes the same lock in deliver and waiting for it
    // here while holding the lock could deadlock.
    reader_.stop();
}

}  // namespace cobaltine
