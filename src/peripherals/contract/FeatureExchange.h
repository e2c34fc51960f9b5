#pragma once
// FeatureExchange: request and reply over feature reports, one request at a time per device, and
// the device's optional event channel.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/AsyncStream.h"
#include "peripherals/contract/EventListener.h"
#include "peripherals/contract/EventSource.h"
#include "peripherals/contract/FeatureFormat.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

class FeatureExchange {
  public:
    using Requirement = std::function<std::optional<SystemPermission>()>;
    using ReplyTest = std::function<bool(ByteView report)>;

    // `requires_` (a C++ keyword, hence the underscore) names a permission the device needs
    // whether or not it has events. Sends nothing.
    FeatureExchange(std::shared_ptr<FeatureTransport> transport, FeatureFormat format,
                    std::optional<EventSource> events = std::nullopt, Requirement requires_ = {},
                    std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    [[nodiscard]] const FeatureFormat& format() const { return format_; }

    // Writes one feature report the format lists; `invalidValue` for any other, `transport` when
    // the transport fails.
    [[nodiscard]] Status send(ByteView report);
    // Reads the listed report `reportID` at its listed length; `invalidValue` for an unlisted id.
    [[nodiscard]] Result<Bytes> read(std::uint8_t reportID);
    // Writes `report`, then reads the report of its id up to `attempts` times until `isReply`
    // accepts it, calling `pause` between two reads (never before the first or after the last).
    // `timeout` when no read is accepted, or with zero attempts.
    [[nodiscard]] Result<Bytes> request(ByteView report, int attempts,
                                        const std::function<void()>& pause,
                                        const ReplyTest& isReply);

    [[nodiscard]] bool hasEvents() const { return events_.has_value(); }
    // The permission `requires_` reports, else the one the event source still needs, else none.
    [[nodiscard]] std::optional<SystemPermission> missing() const;

    // Opens the event channel queued, runs `body` on it and closes it again, also when `body`
    // fails. `notSupported` without an event source or while a permission is missing; a failure
    // to open the channel is passed on.
    template <class Body>
    auto listening(Body&& body) -> std::invoke_result_t<Body, EventListener&>;

    // A stream of the event channel's reports (the newest 16 kept), opened pushed and closed when
    // the stream ends; none without an event source, with a permission missing or when the
    // channel does not open.
    [[nodiscard]] std::optional<AsyncStream<Bytes>> notices();

  private:
    [[nodiscard]] Status writeStep(ByteView report);
    [[nodiscard]] Result<Bytes> fetchStep(std::uint8_t reportID);
    [[nodiscard]] bool isPermitted() const;

    FeatureFormat format_;
    std::shared_ptr<FeatureTransport> transport_;
    std::optional<EventSource> events_;
    Requirement requires_;
    std::shared_ptr<const MonotonicClock> clock_;
    std::mutex lock_;  // held for one whole send, read or request
};

template <class Body>
auto FeatureExchange::listening(Body&& body) -> std::invoke_result_t<Body, EventListener&> {
    using Outcome = std::invoke_result_t<Body, EventListener&>;
    if (!events_ || !isPermitted()) return Outcome(fail(PeripheralError::notSupported));
    auto opened = events_->open(EventDelivery::queued);
    if (!opened) return Outcome(fail(opened.error()));
    EventListener listener(std::move(*opened), clock_);
    Outcome outcome = std::forward<Body>(body)(listener);
    listener.transport()->close();
    return outcome;
}

}  // namespace cobaltine
