/*
 * Links callers that block with a Bluetooth central whose events arrive on its executor. write
 * sends there and waits until answer brings the matching result; receive waits until deliver fills
 * the inbox. A survey works alike: beginSurvey names the services, recordCharacteristics strikes
 * them off, and awaitSurvey waits for none to be left. lock_ guards this shared state, and all
 * waits share changed_, so each tests its own condition again when woken.
 */
#include "device_hid/BluetoothConnection.h"

#include <algorithm>

#include "runtime/Sync.h"

namespace cobaltine {

BluetoothSource::Connection::Connection(std::string peripheral, BluetoothProfile profile,
                                        DeviceCandidate candidate, PeripheralKind kind,
                                        std::shared_ptr<BluetoothCentral> central)
    : peripheral(std::move(peripheral)),
      profile(std::move(profile)),
      candidate(std::move(candidate)),
      kind(kind),
      central_(std::move(central)) {}

const MonotonicClock& BluetoothSource::Connection::clock() const {
    return central_->executor().clock();
}

Status BluetoothSource::Connection::write(ByteView request) {
    if (request.empty() || request.size() > longestWrite) return fail(PeripheralError::invalidValue);
    {
        std::lock_guard guard(lock_);
        written_.reset();
    }
    // The checks and the send are one task on the executor where the central's events are
    // delivered, so no disconnect event is handled between them. lock_ must be free here, since
    // the task takes it. The result 0 stands for nothing sent.
    const std::uint64_t number = sync(central_->executor(), [&]() -> std::uint64_t {
        if (!writer || !isListening || !profile.service || !central_->isConnected(peripheral))
            return 0;
        std::uint64_t next = 0;
        {
            std::lock_guard guard(lock_);
            // The number and deadline are set before the central is called, so that even an
            // immediate answer finds them in place.
            next = ++sent_;
            written_.reset();
            answerDeadline_ = MonotonicClock::deadline(clock().now(), answerTime);
        }
        central_->write(peripheral, profile.service->service, *writer, next,
                        Bytes(request.begin(), request.end()));
        return next;
    });
    if (number == 0) return fail(PeripheralError::transport);
    std::unique_lock guard(lock_);
    // A later write also ends this wait by raising sent_. written_ then no longer belongs to this
    // write, so it reports a timeout.
    clock().waitUntil(guard, changed_, answerDeadline_,
                      [&] { return written_.has_value() || sent_ != number; });
    if (!written_ || sent_ != number) return fail(PeripheralError::timeout);
    return *written_;
}

Result<Bytes> BluetoothSource::Connection::receive(Seconds timeout) {
    std::unique_lock guard(lock_);
    const auto deadline = MonotonicClock::deadline(clock().now(), timeout);
    clock().waitUntil(guard, changed_, deadline, [&] { return !inbox_.empty(); });
    // Tests the inbox and not how the wait ended, so a report that arrives right at the deadline
    // is still returned.
    if (inbox_.empty()) return fail(PeripheralError::timeout);
    Bytes first = std::move(inbox_.front());
    inbox_.pop_front();
    return first;
}

void BluetoothSource::Connection::discardPending() {
    std::lock_guard guard(lock_);
    inbox_.clear();
}

bool BluetoothSource::Connection::isReady() {
    std::lock_guard guard(lock_);
    // Worked out afresh on each call from the current writer and isListening.
    survey_.isLinked = isListening && writer.has_value();
    return survey_.isReady(profile);
}

// Runs change with lock_ held, so change must not call methods of this connection that take the
// lock.
void BluetoothSource::Connection::update(const std::function<void(BluetoothSurvey&)>& change) {
    std::lock_guard guard(lock_);
    change(survey_);
    changed_.notify_all();
}

BluetoothSurvey BluetoothSource::Connection::survey() const {
    std::lock_guard guard(lock_);
    return survey_;
}

void BluetoothSource::Connection::deliver(std::optional<int> percent, std::optional<Bytes> report) {
    std::lock_guard guard(lock_);
    // Cut at 100, so 130 becomes 100; without a percent the last value stays.
    if (percent) survey_.percent = std::min(*percent, 100);
    if (report) {
        // A full inbox drops its oldest reports, so a slow reader still gets the newest.
        while (inbox_.size() >= inboxCapacity)
            inbox_.pop_front();
        inbox_.push_back(std::move(*report));
    }
    changed_.notify_all();
}

void BluetoothSource::Connection::answer(std::uint64_t write, Status result) {
    std::lock_guard guard(lock_);
    // A late answer to a write that already timed out, or one past its write's deadline.
    if (write != sent_ || clock().now() > answerDeadline_) return;
    written_ = result;
    changed_.notify_all();
}

bool BluetoothSource::Connection::recordCharacteristics(const std::string& service,
                                                        std::vector<std::string> entries) {
    std::lock_guard guard(lock_);
    characteristics_[service] = std::move(entries);
    surveying_.erase(service);
    changed_.notify_all();
    // True for the first record of a service only; a repeated discovery replaces the entries but
    // returns false.
    return handled_.insert(service).second;
}

void BluetoothSource::Connection::confirmIdentity(std::uint8_t source) {
    std::lock_guard guard(lock_);
    survey_.isIdentified = true;
    pnpSource_ = source;
    changed_.notify_all();
}

// Makes the waiters test their conditions again; one whose condition still fails goes on waiting.
// Taking lock_ keeps a waiter from missing the wake between its test and its sleep.
void BluetoothSource::Connection::wakeAll() {
    std::lock_guard guard(lock_);
    changed_.notify_all();
}

// Call before asking for the discoveries: a service recorded earlier would be put back on the list
// and waited for until the timeout.
void BluetoothSource::Connection::beginSurvey(std::set<std::string> services) {
    std::lock_guard guard(lock_);
    surveying_ = std::move(services);
}

// Returns in the same way when the survey is complete and when time runs out; an empty set returns
// at once.
void BluetoothSource::Connection::awaitSurvey(Seconds timeout) {
    std::unique_lock guard(lock_);
    const auto deadline = MonotonicClock::deadline(clock().now(), timeout);
    clock().waitUntil(guard, changed_, deadline, [&] { return surveying_.empty(); });
}

std::vector<std::string> BluetoothSource::Connection::gattLines() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> lines;
    for (const auto& [service, entries] : characteristics_) {
        // Sorts a copy, so the lines do not depend on the order of discovery.
        std::vector<std::string> sorted = entries;
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& entry : sorted)
            lines.push_back("gatt " + service + " " + entry);
    }
    if (pnpSource_) lines.push_back("pnp source " + std::to_string(*pnpSource_));
    return lines;
}

}  // namespace cobaltine
