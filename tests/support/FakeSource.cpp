/*
 * Stands in for a device source by answering from tables keyed by candidate id, which a test fills
 * beforehand or changes as it runs. Candidate lists go the other way: report pushes them to the
 * listener that start stored, so it does nothing before start. One lock guards the tables, the
 * listener and the log of opened candidates.
 */
#include "tests/support/FakeSource.h"

#include <utility>

namespace cobaltine::testing {

void FakeSource::answer(const DeviceCandidate& candidate,
                        AnyResult<std::shared_ptr<Peripheral>> answer) {
    std::lock_guard guard(lock_);
    // A later answer for the same id replaces the earlier one, so a test can let a device fail
    // first and open afterwards.
    answers_.insert_or_assign(candidate.id, std::move(answer));
}

void FakeSource::setInterfaces(const DeviceCandidate& candidate,
                               std::vector<HIDInterface> interfaces) {
    std::lock_guard guard(lock_);
    interfaces_.insert_or_assign(candidate.id, std::move(interfaces));
}

void FakeSource::setDetection(const DeviceCandidate& candidate, std::vector<std::string> lines) {
    std::lock_guard guard(lock_);
    detection_.insert_or_assign(candidate.id, std::move(lines));
}

bool FakeSource::report(std::vector<DeviceCandidate> candidates) {
    OnChange onChange;
    {
        std::lock_guard guard(lock_);
        onChange = onChange_;
    }
    // Outside the lock: the listener may ask the source right away.
    if (!onChange) return false;
    // Runs on the caller's thread, so the listener has returned by the time report answers true.
    onChange(std::move(candidates));
    return true;
}

bool FakeSource::isStarted() const {
    std::lock_guard guard(lock_);
    return static_cast<bool>(onChange_);
}

std::vector<DeviceCandidate> FakeSource::opened() const {
    std::lock_guard guard(lock_);
    return opened_;
}

void FakeSource::start(OnChange onChange) {
    std::lock_guard guard(lock_);
    onChange_ = std::move(onChange);
}

AnyResult<std::shared_ptr<Peripheral>> FakeSource::peripheral(const DeviceCandidate& candidate) {
    std::lock_guard guard(lock_);
    // Logged before the lookup, so opened() also lists candidates that fail to open, and repeats
    // one that is asked for twice.
    opened_.push_back(candidate);
    const auto it = answers_.find(candidate.id);
    if (it == answers_.end()) return std::unexpected(AnyError(PeripheralError::failure));
    return it->second;
}

std::vector<HIDInterface> FakeSource::interfaces(const DeviceCandidate& candidate) {
    std::lock_guard guard(lock_);
    const auto it = interfaces_.find(candidate.id);
    // Unlike peripheral, an unscripted candidate is no error here: it has an empty list.
    return it == interfaces_.end() ? std::vector<HIDInterface>{} : it->second;
}

std::vector<std::string> FakeSource::detection(const DeviceCandidate& candidate) {
    std::lock_guard guard(lock_);
    const auto it = detection_.find(candidate.id);
    return it == detection_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace cobaltine::testing
