/*
 * Carries HID reports to and from one hidraw node through an injectable set of system calls,
 * turning their negative errno results into HIDError values. Each request checks the closed flag
 * and the length before it reaches the kernel. Reading waits on the node and on an eventfd
 * together; closing sets the flag and writes to the eventfd, which ends a wait in progress. The
 * descriptors themselves are released in the destructor, so the object must outlive every call
 * still running on it.
 */
#include "device_hid/linux/HidrawConnection.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>

#include "device_hid/HIDError.h"

namespace cobaltine {

namespace {

// What a call on a closed connection fails with.
constexpr int closedCode = ECANCELED;

}  // namespace

AnyResult<std::unique_ptr<HidrawConnection>> HidrawConnection::open(
    std::shared_ptr<HidrawSyscalls> syscalls, const std::string& path) {
    // Non-blocking, so a read after a stale wake-up returns -EAGAIN instead of hanging past the
    // caller's deadline.
    const int fd = syscalls->open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return HIDError::openFailed(-fd).unexpected();
    const int wake = syscalls->eventfd();
    if (wake < 0) {
        // No object owns `fd` yet, so it has to be closed by hand on this path.
        syscalls->close(fd);
        return HIDError::openFailed(-wake).unexpected();
    }
    return std::unique_ptr<HidrawConnection>(new HidrawConnection(std::move(syscalls), fd, wake));
}

HidrawConnection::~HidrawConnection() {
    syscalls_->close(wake_);
    syscalls_->close(fd_);
}

AnyStatus HidrawConnection::setFeature(ByteView report) {
    if (isClosed_) return HIDError::io(closedCode).unexpected();
    if (report.empty() || report.size() > maxRequest) return HIDError::invalidLength().unexpected();
    // The call takes a writable span while `report` is a read-only view, hence the copy.
    Bytes buffer(report.begin(), report.end());
    const long result = syscalls_->setFeature(fd_, buffer);
    if (result < 0) return HIDError::io(static_cast<std::int32_t>(-result)).unexpected();
    return {};
}

// Shared body of `getFeature` and `getInput`, which differ in the system call they pass as `call`.
template <class Call>
AnyResult<Bytes> HidrawConnection::get(std::uint8_t reportID, std::size_t length, Call call) {
    if (isClosed_) return HIDError::io(closedCode).unexpected();
    if (length == 0 || length > maxRequest) return HIDError::invalidLength().unexpected();
    Bytes buffer(length, 0);
    // The kernel reads the wanted report's number from the first byte and then overwrites the
    // buffer with the answer. The length check above guarantees that this byte exists.
    buffer[0] = reportID;
    const long result = call(buffer);
    if (result < 0) return HIDError::io(static_cast<std::int32_t>(-result)).unexpected();
    // A report may be shorter than asked for: with `length` 64 and a result of 20, 20 bytes are
    // returned. The minimum keeps a larger result from growing the buffer with zeros.
    buffer.resize(std::min(static_cast<std::size_t>(result), length));
    return buffer;
}

AnyResult<Bytes> HidrawConnection::getFeature(std::uint8_t reportID, std::size_t length) {
    return get(reportID, length, [&](Bytes& b) { return syscalls_->getFeature(fd_, b); });
}

AnyResult<Bytes> HidrawConnection::getInput(std::uint8_t reportID, std::size_t length) {
    return get(reportID, length, [&](Bytes& b) { return syscalls_->getInput(fd_, b); });
}

AnyStatus HidrawConnection::writeOutput(ByteView report) {
    if (isClosed_) return HIDError::io(closedCode).unexpected();
    if (report.empty() || report.size() > maxInput) return HIDError::invalidLength().unexpected();
    const long result = syscalls_->write(fd_, report);
    if (result < 0) return HIDError::io(static_cast<std::int32_t>(-result)).unexpected();
    return {};
}

// Returns a report, an empty optional when the time runs out, or an error. The deadline is fixed
// once, so interrupted waits and stale wake-ups do not lengthen the total.
AnyResult<std::optional<Bytes>> HidrawConnection::readInput(Seconds timeout) {
    const auto clock = MonotonicClock::system();
    const auto deadline = MonotonicClock::deadline(clock->now(), timeout);
    Bytes buffer(maxInput);
    while (true) {
        if (isClosed_) return HIDError::io(closedCode).unexpected();
        // Rounded up: with 0.4 ms left the wait is 1 ms, where rounding down would give 0 and spin
        // until the deadline. The clamp below turns a passed deadline into 0, since a negative
        // timeout would make poll wait forever.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock->now());
        const int wait = static_cast<int>(
            std::clamp<std::int64_t>(left.count(), 0, std::numeric_limits<int>::max()));
        pollfd fds[2] = {{.fd = fd_, .events = POLLIN, .revents = 0},
                         {.fd = wake_, .events = POLLIN, .revents = 0}};
        const int ready = syscalls_->poll(fds, wait);
        if (ready == -EINTR) continue;
        if (ready < 0) return HIDError::io(-ready).unexpected();
        // Tested before the node's own events, so closing wins over a report that arrived at the
        // same moment.
        if (isClosed_ || (fds[1].revents & POLLIN) != 0)
            return HIDError::io(closedCode).unexpected();
        if ((fds[0].revents & POLLIN) != 0) {
            const long n = syscalls_->read(fd_, buffer);
            if (n == -EAGAIN || n == -EINTR) continue;
            if (n < 0) return HIDError::io(static_cast<std::int32_t>(-n)).unexpected();
            // hidraw hands out no empty reports: an end of data is the device going away.
            if (n == 0) return HIDError::io(ENODEV).unexpected();
            buffer.resize(static_cast<std::size_t>(n));
            return std::optional<Bytes>(std::move(buffer));
        }
        // The node hung up without data: the device is gone.
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return HIDError::io(ENODEV).unexpected();
        // A poll that ends with time still left goes round again, as a very long timeout is cut to
        // the largest int.
        if (ready == 0 && clock->now() >= deadline) return std::optional<Bytes>();
    }
}

// The exchange lets one caller through, so repeated or simultaneous calls write once. The eventfd
// is never read here, so it stays readable and wakes later waits too.
void HidrawConnection::close() {
    if (isClosed_.exchange(true)) return;
    const std::uint64_t one = 1;
    (void)syscalls_->write(wake_,
                           ByteView(reinterpret_cast<const std::uint8_t*>(&one), sizeof one));
}

}  // namespace cobaltine
