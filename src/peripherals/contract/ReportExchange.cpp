#include "peripherals/contract/ReportExchange.h"

#include "peripherals/contract/ReceiveUntil.h"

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

    // Anything the format does not take as input, or that isReply refuses, is unsolicited or
    // belongs to no request: the wait goes on for the reply.
    return receiveUntil(*transport_, *clock_, timeout, [&](ByteView received) {
        return format_.acceptsInput(received) && isReply(received);
    });
}

}  // namespace cobaltine
