#include "peripherals/ReportExchange.h"

#include <utility>

namespace cobaltine {

ReportExchange::ReportExchange(std::shared_ptr<ReportTransport> transport, ReportFormat format,
                               std::shared_ptr<const MonotonicClock> clock)
    : format_(std::move(format)), transport_(std::move(transport)), clock_(std::move(clock)) {}

Result<Bytes> ReportExchange::request(ByteView report, Seconds timeout, const ReplyTest& isReply) {
    if (!format_.acceptsOutput(report)) return fail(PeripheralError::invalidValue);

    std::lock_guard guard(lock_);
    // Input that came before the request cannot be its reply.
    transport_->discardPending();
    if (auto written = transport_->write(report); !written) return fail(written.error());

    const auto deadline = MonotonicClock::deadline(clock_->now(), timeout);
    while (true) {
        const auto now = clock_->now();
        if (now >= deadline) return fail(PeripheralError::timeout);
        auto received = transport_->receive(Seconds(deadline - now));
        if (!received) return fail(received.error());
        if (format_.acceptsInput(*received) && isReply(*received)) return std::move(*received);
        // Anything else is unsolicited or belongs to no request: wait on for the reply.
    }
}

}  // namespace cobaltine
