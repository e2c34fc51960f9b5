#pragma once
// EventChannel: the input reports of one HID node that fit an event format, read by a thread of
// the channel's own (labelled ".events") and either queued for a caller that waits for them or
// pushed to the `arrivals` observers as they come. Reports that do not fit, and any that come
// after close(), are dropped.
//
// The queue keeps the newest 32 reports. close() wakes every waiting receive, which then fails
// with `transport`; the reader is stopped before the node's descriptor is closed, so it never
// reads a descriptor number that was closed and given to something else.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "device_hid/HidBackend.h"
#include "device_hid/HidConnection.h"
#include "device_hid/HidNode.h"
#include "device_hid/HidReader.h"
#include "peripherals/contract/EventDelivery.h"
#include "peripherals/contract/EventFormat.h"
#include "peripherals/contract/EventTransport.h"

namespace cobaltine {

class EventChannel final : public EventTransport {
  public:
    static constexpr std::size_t inboxLimit = 32;
    static constexpr std::string_view queueSuffix = ".events";

    // Opens the node and starts reading; fails with `transport` when the node cannot be opened.
    [[nodiscard]] static Result<std::shared_ptr<EventChannel>> open(HidBackend& backend,
                                                                    const HidNode& device,
                                                                    EventFormat format,
                                                                    EventDelivery delivery);
    // Closes the channel if its owner did not.
    ~EventChannel() override;
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    [[nodiscard]] EventDelivery delivery() const { return core_->delivery; }

    // The oldest queued report, waiting at most `timeout`: `timeout` when none comes, `transport`
    // once the channel is closed (also while waiting). A pushed channel queues nothing.
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    // Ends the channel and stops its reader; calling it again does nothing.
    void close() override;
    [[nodiscard]] std::shared_ptr<ReportObservers> arrivals() const override {
        return core_->arrivals;
    }

  private:
    // What the reader's sink shares with the channel.
    struct Core {
        Core(EventFormat format, EventDelivery delivery);

        const EventFormat format;
        const EventDelivery delivery;
        const std::shared_ptr<ReportObservers> arrivals;
        std::mutex lock;  // guards inbox and isClosed
        std::condition_variable changed;
        std::deque<Bytes> inbox;
        bool isClosed = false;

        void deliver(Bytes report);
    };

    EventChannel(std::shared_ptr<Core> core, std::unique_ptr<HidConnection> connection);

    std::shared_ptr<Core> core_;
    HidReader reader_;
};

}  // namespace cobaltine
