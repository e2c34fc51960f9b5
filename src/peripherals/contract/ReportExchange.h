#pragma once
// ReportExchange: request and reply over a report transport, one request at a time per device.
#include <functional>
#include <memory>
#include <mutex>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReportFormat.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine {

class ReportExchange {
  public:
    using ReplyTest = std::function<bool(ByteView report)>;

    ReportExchange(std::shared_ptr<ReportTransport> transport, ReportFormat format,
                   std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    [[nodiscard]] const ReportFormat& format() const { return format_; }

    // Writes `report` once and returns the first input report that the format accepts and
    // `isReply` accepts, ignoring every other report. Fails with `invalidValue` (nothing written)
    // when the format does not take the report as output, with `timeout` when no reply comes
    // within `timeout`, and with the transport's own error unchanged when it fails.
    [[nodiscard]] Result<Bytes> request(ByteView report, Seconds timeout, const ReplyTest& isReply);

  private:
    ReportFormat format_;
    std::shared_ptr<ReportTransport> transport_;
    std::shared_ptr<const MonotonicClock> clock_;
    std::mutex lock_;  // held for one whole request, so replies cannot go to another request
};

}  // namespace cobaltine
