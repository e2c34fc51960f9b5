/*
 * Simulates report arrival on a FakeClock, so waiting moves the clock instead of blocking. Reports
 * wait in pending_, sorted by due time, until settleLocked() finds them due and passes them to
 * arrived_, the observer or both. Settling happens only inside add(), receive() and
 * discardArrived(), so advancing the clock elsewhere delivers nothing until one of these runs.
 * Each of them announces after releasing the lock, which lets the observer call back into the
 * inbox.
 */
#include "tests/support/FakeInbox.h"

#include <algorithm>
#include <utility>

namespace cobaltine {

FakeInbox::FakeInbox(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

void FakeInbox::setOnArrival(OnArrival onArrival, bool keeps) {
    std::lock_guard guard(lock_);
    onArrival_ = std::move(onArrival);
    keeps_ = keeps;
}

void FakeInbox::add(Bytes report, Seconds after) {
    std::vector<Bytes> arrivals;
    {
        std::lock_guard guard(lock_);
        if (isClosed_) return;
        const auto due = MonotonicClock::deadline(clock_->now(), after);
        // upper_bound places a report after those with the same due time, so ties keep the order
        // in which they were added.
        const auto at =
            std::upper_bound(pending_.begin(), pending_.end(), due,
                             [](auto moment, const Pending& p) { return moment < p.due; });
        pending_.insert(at, Pending{due, std::move(report)});
        arrivals = settleLocked();
    }
    announce(arrivals);
}

Result<Bytes> FakeInbox::receive(Seconds timeout) {
    std::vector<Bytes> arrivals;
    Result<Bytes> result = fail(PeripheralError::timeout);
    {
        std::lock_guard guard(lock_);
        arrivals = settleLocked();
        if (arrived_.empty() && !isClosed_) {
            const auto deadline = MonotonicClock::deadline(clock_->now(), timeout);
            // Jumps only as far as the next report. With one due in 5 s, a 2 s timeout moves the
            // clock 2 s and fails; a following 3 s timeout reaches the report and returns it.
            if (!pending_.empty() && pending_.front().due <= deadline) {
                clock_->advanceTo(pending_.front().due);
                auto more = settleLocked();
                arrivals.insert(arrivals.end(), more.begin(), more.end());
            } else {
                clock_->advanceTo(deadline);
            }
        }
        // Checked before isClosed_, so reports that arrived before close() can still be drained;
        // the transport error comes only after them.
        if (!arrived_.empty()) {
            result = std::move(arrived_.front());
            arrived_.pop_front();
        } else if (isClosed_) {
            result = fail(PeripheralError::transport);
        }
    }
    announce(arrivals);
    return result;
}

void FakeInbox::discardArrived() {
    std::vector<Bytes> arrivals;
    {
        std::lock_guard guard(lock_);
        arrivals = settleLocked();
        arrived_.clear();
    }
    announce(arrivals);
}

void FakeInbox::close() {
    std::lock_guard guard(lock_);
    isClosed_ = true;
    pending_.clear();
}

bool FakeInbox::isClosed() const {
    std::lock_guard guard(lock_);
    return isClosed_;
}

std::vector<Bytes> FakeInbox::settleLocked() {
    std::vector<Bytes> arrivals;
    const auto now = clock_->now();
    auto due = pending_.begin();
    while (due != pending_.end() && due->due <= now)
        ++due;
    for (auto it = pending_.begin(); it != due; ++it) {
        // The observer's copy must be taken before the next line moves the report away.
        if (onArrival_) arrivals.push_back(it->report);
        if (keeps_) arrived_.push_back(std::move(it->report));
    }
    pending_.erase(pending_.begin(), due);
    return arrivals;
}

void FakeInbox::announce(const std::vector<Bytes>& reports) {
    OnArrival onArrival;
    {
        std::lock_guard guard(lock_);
        onArrival = onArrival_;
    }
    if (!onArrival) return;
    for (const Bytes& report : reports)
        onArrival(report);
}

}  // namespace cobaltine
