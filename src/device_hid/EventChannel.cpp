#include "device_hid/EventChannel.h"

#include "peripherals/contract/ReportObservers.h"

namespace cobaltine {

namespace {

// How long one read waits before it looks again; close() wakes it sooner.
constexpr Seconds readSlice{60};
// How long close() waits for the reader to stop. It stops as soon as it is woken; a reader still
// busy (an observer that does not return) keeps the connection alive until it ends.
constexpr Seconds stopWait{2};

}  // namespace

EventChannel::Core::Core(std::unique_ptr<HidConnection> connection, EventFormat format,
                         EventDelivery delivery)
    : connection(std::move(connection)),
      format(std::move(format)),
      delivery(delivery),
      arrivals(ReportObservers::make()) {}

Result<std::shared_ptr<EventChannel>> EventChannel::open(HidBackend& backend, const HidNode& device,
                                                         EventFormat format,
                                                         EventDelivery delivery) {
    auto connection = backend.open(device);
    if (!connection) return fail(PeripheralError::transport);
    auto core = std::make_shared<Core>(std::move(*connection), std::move(format), delivery);
    return std::shared_ptr<EventChannel>(new EventChannel(std::move(core)));
}

EventChannel::EventChannel(std::shared_ptr<Core> core)
    : core_(std::move(core)), reader_(queueSuffix) {
    reader_.post([core = core_] { core->read(); });
}

EventChannel::~EventChannel() {
    close();
}

void EventChannel::Core::read() {
    for (;;) {
        {
            std::lock_guard guard(lock);
            if (isClosed) return;
        }
        auto report = connection->readInput(readSlice);
        // Closed, or the device is gone: nothing more comes.
        if (!report) return;
        if (*report) deliver(std::move(**report));
    }
}

void EventChannel::Core::deliver(Bytes report) {
    if (!format.accepts(report)) return;
    {
        std::lock_guard guard(lock);
        if (isClosed) return;
        if (delivery == EventDelivery::queued) {
            if (inbox.size() == inboxLimit) inbox.pop_front();
            inbox.push_back(std::move(report));
            changed.notify_all();
            return;
        }
    }
    arrivals->deliver(report);
}

Result<Bytes> EventChannel::receive(Seconds timeout) {
    const auto deadline = MonotonicClock::deadline(MonotonicClock::system()->now(), timeout);
    std::unique_lock guard(core_->lock);
    for (;;) {
        if (!core_->inbox.empty()) {
            Bytes report = std::move(core_->inbox.front());
            core_->inbox.pop_front();
            return report;
        }
        if (core_->isClosed) return fail(PeripheralError::transport);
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
    // Wakes the reader, which then stops; the descriptor closes when the last of the reader and
    // the channel lets the connection go.
    core_->connection->close();
    reader_.stop(stopWait);
}

}  // namespace cobaltine
