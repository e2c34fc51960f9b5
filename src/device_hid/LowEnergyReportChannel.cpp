/*
 * Carries requests and replies over a node whose input value can only be polled. Writing and
 * receiving both open the node on demand and share seen_, the last known input value: a write
 * fills it if it is still empty, and a receive returns the first value that differs from it. A
 * caller therefore writes first and then receives, with discardPending() to take in a stale value
 * beforehand.
 */
#include "device_hid/LowEnergyReportChannel.h"

#include <algorithm>
#include <thread>

#include "peripherals/Require.h"

namespace cobaltine {

LowEnergyReportChannel::LowEnergyReportChannel(std::shared_ptr<HidBackend> backend, HidNode found,
                                               ReportFormat format, std::uint8_t report,
                                               std::optional<SystemPermission> permission,
                                               Claims::IsGranted isGranted,
                                               std::shared_ptr<const MonotonicClock> clock,
                                               Sleep sleep)
    : backend_(std::move(backend)),
      found_(std::move(found)),
      format_(std::move(format)),
      report_(report),
      permission_(permission),
      isGranted_(std::move(isGranted)),
      clock_(std::move(clock)),
      sleep_(sleep ? std::move(sleep)
                   : Sleep([](Seconds span) { std::this_thread::sleep_for(span); })) {
    COBALTINE_REQUIRE(backend_ != nullptr && isGranted_ != nullptr && clock_ != nullptr,
                      "a Bluetooth LE report channel needs a backend, a permission check and a "
                      "clock");
}

LowEnergyReportChannel::~LowEnergyReportChannel() {
    close();
}

// The pointer is valid only while the caller holds the lock, since close() destroys the connection
// under it. A failed open leaves device_ empty, so the next call tries again; the permission is
// asked only when the node is not yet open.
Result<HidConnection*> LowEnergyReportChannel::opened() {
    if (device_) return device_.get();
    // Asking does not prompt: the permission page is where the user grants it.
    if (permission_ && !isGranted_(*permission_)) return fail(PeripheralError::notSupported);
    auto connection = backend_->open(found_);
    if (!connection) return fail(PeripheralError::transport);
    device_ = std::move(*connection);
    return device_.get();
}

Result<Bytes> LowEnergyReportChannel::current(HidConnection& device) {
    // The last entry of inputs() sets the length to ask for, so inputs() must not be empty. At
    // least one byte is requested, which leaves room for the report id.
    const int largest = *format_.inputs().rbegin();
    auto value = device.getInput(report_, static_cast<std::size_t>(std::max(largest, 1)));
    if (!value) return fail(PeripheralError::transport);
    return std::move(*value);
}

Status LowEnergyReportChannel::write(ByteView report) {
    // The empty test must come first, because front() needs at least one byte.
    if (report.empty() || report.front() != report_ || !format_.acceptsOutput(report))
        return fail(PeripheralError::invalidValue);
    std::lock_guard guard(lock_);
    auto device = opened();
    if (!device) return fail(device.error());
    // Without this baseline the first poll would take the value from before the request for its
    // reply. If it cannot be read, nothing is sent.
    if (!seen_) {
        auto value = current(**device);
        if (!value) return fail(value.error());
        seen_ = std::move(*value);
    }
    if (!(*device)->writeOutput(report)) return fail(PeripheralError::transport);
    return {};
}

Result<Bytes> LowEnergyReportChannel::receive(Seconds timeout) {
    const auto deadline = MonotonicClock::deadline(clock_->now(), timeout);
    Seconds pause = firstPause;
    for (;;) {
        {
            std::lock_guard guard(lock_);
            auto device = opened();
            if (!device) return fail(device.error());
            auto value = current(**device);
            if (!value) return fail(value.error());
            // With nothing seen yet, the first value read is returned at once.
            if (!seen_ || *seen_ != *value) {
                seen_ = *value;
                return std::move(*value);
            }
        }
        // With a timeout of 10 ms and instant reads, polls run at 0 and 4 ms; the second pause is
        // cut from 8 to 6 ms and the deadline check then ends the loop. A timeout of zero still
        // polls once.
        const Seconds left = std::max(Seconds(deadline - clock_->now()), Seconds(0));
        const Seconds nap = std::min(pause, left);
        if (nap > Seconds(0)) sleep_(nap);
        pause = std::min(pause * 2, longestPause);
        if (clock_->now() >= deadline) return fail(PeripheralError::timeout);
    }
}

void LowEnergyReportChannel::discardPending() {
    std::lock_guard guard(lock_);
    if (!device_) return;
    // A failed read leaves seen_ as it was.
    if (auto value = current(*device_)) seen_ = std::move(*value);
}

void LowEnergyReportChannel::close() {
    // Taking the lock makes closing wait for a write or poll in progress. seen_ is kept, so after
    // reopening, values are still compared with the last one seen.
    std::lock_guard guard(lock_);
    if (!device_) return;
    device_->close();
    device_.reset();
}

}  // namespace cobaltine
