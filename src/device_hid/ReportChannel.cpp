/*
 * Carries reports both ways between callers and one HID node. Input comes in on the reader's
 * thread, passes the format in deliver() and goes into the shared inbox, where receive() waits for
 * it, and then on to the observers. Output goes from the calling thread straight to the reader's
 * connection. The inbox's closed flag joins the two directions: once close() has set it, later
 * reports are dropped and later writes refused, while reports already queued can still be taken.
 */
#include "device_hid/ReportChannel.h"

#include "peripherals/contract/ReportObservers.h"

namespace cobaltine {

ReportChannel::Inbox::Inbox(ReportFormat format)
    : format(std::move(format)), observers(ReportObservers::make()) {}

AnyResult<std::shared_ptr<ReportChannel>> ReportChannel::open(HidBackend& backend,
                                                              const HidNode& node,
                                                              ReportFormat format,
                                                              std::string_view readerSuffix) {
    auto connection = backend.open(node);
    if (!connection) return std::unexpected(connection.error());
    return std::shared_ptr<ReportChannel>(new ReportChannel(
        std::make_shared<Inbox>(std::move(format)), std::move(*connection), readerSuffix));
}

// The reader's sink holds the inbox and not the channel, so it does not keep the channel alive.
// inbox_ is declared before reader_, so it is already set when the lambda copies it.
ReportChannel::ReportChannel(std::shared_ptr<Inbox> inbox,
                             std::unique_ptr<HidConnection> connection,
                             std::string_view readerSuffix)
    : inbox_(std::move(inbox)),
      reader_(std::move(connection), readerSuffix,
              [inbox = inbox_](Bytes report) { inbox->deliver(std::move(report)); }) {}

ReportChannel::~ReportChannel() {
    close();
}

void ReportChannel::Inbox::deliver(Bytes report) {
    if (!format.acceptsInput(report)) return;
    {
        std::lock_guard guard(lock);
        if (isClosed) return;
        // With 32 reports queued, a 33rd pushes out the first and leaves 2 to 33.
        if (reports.size() == inboxLimit) reports.pop_front();
        reports.push_back(report);
        changed.notify_all();
    }
    // Observers run outside the lock: they may take from the inbox themselves.
    observers->deliver(report);
}

Status ReportChannel::write(ByteView report) {
    if (!inbox_->format.acceptsOutput(report)) return fail(PeripheralError::invalidValue);
    {
        // Held for the check only, so a slow write does not block deliver() or receive().
        std::lock_guard guard(inbox_->lock);
        if (inbox_->isClosed) return fail(PeripheralError::transport);
    }
    AnyStatus sent;
    if (inbox_->format.reportIDs().empty()) {
        // hidraw sends the bytes after a leading report id 0 as the device's unnumbered report.
        Bytes numbered{0};
        // The report 05 01 goes out as 00 05 01.
        numbered.insert(numbered.end(), report.begin(), report.end());
        sent = reader_.connection().writeOutput(numbered);
    } else {
        sent = reader_.connection().writeOutput(report);
    }
    if (!sent) return fail(PeripheralError::transport);
    return {};
}

Result<Bytes> ReportChannel::receive(Seconds timeout) {
    // Fixed once, so wakeups that bring this caller no report do not lengthen the wait.
    const auto deadline = MonotonicClock::deadline(MonotonicClock::system()->now(), timeout);
    std::unique_lock guard(inbox_->lock);
    for (;;) {
        if (!inbox_->reports.empty()) {
            Bytes report = std::move(inbox_->reports.front());
            inbox_->reports.pop_front();
            return report;
        }
        // A report may come just as the time runs out, so a timeout counts only while the queue is
        // empty; otherwise the next pass takes the report.
        if (inbox_->changed.wait_until(guard, deadline) == std::cv_status::timeout &&
            inbox_->reports.empty())
            return fail(PeripheralError::timeout);
    }
}

void ReportChannel::discardPending() {
    std::lock_guard guard(inbox_->lock);
    inbox_->reports.clear();
}

void ReportChannel::close() {
    {
        std::lock_guard guard(inbox_->lock);
        if (inbox_->isClosed) return;
        inbox_->isClosed = true;
    }
    // Called without the lock, so a deliver() that waits for it can finish.
    reader_.stop();
}

}  // namespace cobaltine
