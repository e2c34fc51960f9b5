/*
 * Plays a device behind a report transport. A write is logged and handed to the scripted
 * responder, whose answers go into the inbox with their delays; receive then takes them out as
 * they arrive. The script settings, the log and the discard count share one lock, which is
 * released before the responder runs or the inbox is waited on, so another thread can write or
 * change the script meanwhile.
 */
#include "tests/support/FakeReportTransport.h"

#include <utility>

namespace cobaltine {

// clock_ is declared before inbox_, so it is already set when the inbox copies it.
FakeReportTransport::FakeReportTransport(std::shared_ptr<FakeClock> clock)
    : clock_(std::move(clock)), inbox_(clock_) {}

void FakeReportTransport::respond(Responder responder) {
    std::lock_guard guard(lock_);
    responder_ = std::move(responder);
}

void FakeReportTransport::arrive(Bytes report, Seconds after) {
    inbox_.add(std::move(report), after);
}

void FakeReportTransport::failWrites(std::optional<PeripheralError> error) {
    std::lock_guard guard(lock_);
    writeFailure_ = error;
}

void FakeReportTransport::failReceives(std::optional<PeripheralError> error) {
    std::lock_guard guard(lock_);
    receiveFailure_ = error;
}

void FakeReportTransport::enableUnsolicited() {
    std::lock_guard guard(lock_);
    // A second call keeps the first observers, so pointers already handed out by unsolicited() go
    // on getting reports.
    if (observers_) return;
    observers_ = ReportObservers::make();
    // The callback shares ownership of the observers. `keeps` stays true, so receive() still gets
    // every report too.
    inbox_.setOnArrival([observers = observers_](ByteView report) { observers->deliver(report); });
}

void FakeReportTransport::setRepeatsLastInput(bool repeats) {
    std::lock_guard guard(lock_);
    repeatsLastInput_ = repeats;
}

void FakeReportTransport::setConnection(std::optional<Connection> connection) {
    std::lock_guard guard(lock_);
    connection_ = connection;
}

std::vector<Bytes> FakeReportTransport::written() const {
    std::lock_guard guard(lock_);
    return written_;
}

int FakeReportTransport::discards() const {
    std::lock_guard guard(lock_);
    return discards_;
}

Status FakeReportTransport::write(ByteView report) {
    Responder responder;
    {
        std::lock_guard guard(lock_);
        // A failed write is neither logged nor answered by the responder.
        if (writeFailure_) return fail(*writeFailure_);
        written_.emplace_back(report.begin(), report.end());
        responder = responder_;
    }
    if (responder)
        for (Arrival& arrival : responder(report))
            inbox_.add(std::move(arrival.report), arrival.after);
    return ok();
}

Result<Bytes> FakeReportTransport::receive(Seconds timeout) {
    {
        std::lock_guard guard(lock_);
        // Checked once, before the wait: an error set during a receive shows only at the next one.
        if (receiveFailure_) return fail(*receiveFailure_);
    }
    return inbox_.receive(timeout);
}

void FakeReportTransport::discardPending() {
    {
        std::lock_guard guard(lock_);
        ++discards_;
    }
    inbox_.discardArrived();
}

std::shared_ptr<ReportObservers> FakeReportTransport::unsolicited() const {
    std::lock_guard guard(lock_);
    return observers_;
}

bool FakeReportTransport::repeatsLastInput() const {
    std::lock_guard guard(lock_);
    return repeatsLastInput_;
}

std::optional<Connection> FakeReportTransport::connection() const {
    std::lock_guard guard(lock_);
    return connection_;
}

}  // namespace cobaltine
