/*
 * Runs feature report traffic under one lock and opens the event channel on demand. The public
 * calls take lock_ and then use writeStep() and fetchStep(), which expect it to be held; calling
 * send() or read() from request() instead would deadlock, as the mutex is not recursive. The event
 * side does not take the lock, so a body run by listening() can send requests while its channel is
 * open.
 */
#include "peripherals/contract/FeatureExchange.h"

#include "peripherals/Require.h"

namespace cobaltine {

FeatureExchange::FeatureExchange(std::shared_ptr<FeatureTransport> transport, FeatureFormat format,
                                 std::optional<EventSource> events, Requirement requires_,
                                 std::shared_ptr<const MonotonicClock> clock)
    : format_(std::move(format)),
      transport_(std::move(transport)),
      events_(std::move(events)),
      requires_(std::move(requires_)),
      clock_(std::move(clock)) {}

Status FeatureExchange::writeStep(ByteView report) {
    // Checked first, so a report outside the format never reaches the transport.
    if (!format_.accepts(report)) return fail(PeripheralError::invalidValue);
    if (!transport_->setFeature(report)) return fail(PeripheralError::transport);
    return ok();
}

Result<Bytes> FeatureExchange::fetchStep(std::uint8_t reportID) {
    const auto it = format_.reports().find(reportID);
    if (it == format_.reports().end()) return fail(PeripheralError::invalidValue);
    // The length comes from the format, so callers name just the id.
    auto fetched = transport_->feature(reportID, it->second);
    if (!fetched) return fail(PeripheralError::transport);
    return std::move(*fetched);
}

Status FeatureExchange::send(ByteView report) {
    std::lock_guard guard(lock_);
    return writeStep(report);
}

Result<Bytes> FeatureExchange::read(std::uint8_t reportID) {
    std::lock_guard guard(lock_);
    return fetchStep(reportID);
}

// Both callbacks run with lock_ held: they must not call send(), read() or request() on this
// exchange, and a long pause holds up other threads' requests.
Result<Bytes> FeatureExchange::request(ByteView report, int attempts,
                                       const std::function<void()>& pause,
                                       const ReplyTest& isReply) {
    COBALTINE_REQUIRE(attempts >= 0, "a feature request needs a count of attempts of 0 or more");
    std::lock_guard guard(lock_);
    if (auto written = writeStep(report); !written) return fail(written.error());
    // With 3 attempts there are up to 3 reads, with pauses after the first and second. With 0 the
    // report is still written, then the call times out. A failed read ends the request at once;
    // only an unaccepted reply leads to another try.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // The format took the request, so its id is listed.
        auto fetched = fetchStep(report.front());
        if (!fetched) return fail(fetched.error());
        if (isReply(*fetched)) return std::move(*fetched);
        if (attempt < attempts && pause) pause();
    }
    return fail(PeripheralError::timeout);
}

std::optional<SystemPermission> FeatureExchange::missing() const {
    if (requires_)
        if (auto permission = requires_()) return permission;
    if (events_ && events_->missing) return events_->missing();
    return std::nullopt;
}

// Asks the event source alone; requires_ is consulted only in missing().
bool FeatureExchange::isPermitted() const {
    return !events_ || !events_->missing || !events_->missing();
}

std::optional<AsyncStream<Bytes>> FeatureExchange::notices() {
    if (!events_ || !isPermitted()) return std::nullopt;
    auto opened = events_->open(EventDelivery::pushed);
    if (!opened) return std::nullopt;
    std::shared_ptr<EventTransport> transport = std::move(*opened);
    const auto arrivals = transport->arrivals();
    if (!arrivals) {
        // No stream will exist to close the channel later, so it is closed here.
        transport->close();
        return std::nullopt;
    }
    // The stream's end action keeps the channel alive until the stream ends, then closes it.
    return arrivals->stream(nullptr, [transport] { transport->close(); });
}

}  // namespace cobaltine
