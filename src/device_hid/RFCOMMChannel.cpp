/*
 * Carries messages over a Bluetooth RFCOMM stream that opens on the first write and closes again
 * when idle. Callers block in write and receive on their own threads, while the steps that open,
 * send, read and shut run on the platform's executor. The stream, its watch, the idle timer and
 * the attempt number are changed by those steps; opened_ and inbox_ cross between threads under
 * lock_, with changed_ waking the waiters. Closing leaves inbox_ alone, so messages already read
 * can still be received.
 */
#include "device_hid/RFCOMMChannel.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "peripherals/Require.h"
#include "runtime/Sync.h"

namespace cobaltine {

namespace rfcomm_channel {

// The largest message one read takes.
constexpr std::size_t readSize = 4096;
// How long a send waits for room in a full socket buffer.
constexpr int sendWaitMilliseconds = 5000;

}  // namespace rfcomm_channel

// The channel must be owned by a shared_ptr from the start, since its steps rely on
// shared_from_this and weak_from_this.
std::shared_ptr<RFCOMMChannel> RFCOMMChannel::make(std::shared_ptr<ClassicPlatform> platform,
                                                   std::string address, std::uint8_t number,
                                                   ClassicPlatform::Connect connect) {
    return std::shared_ptr<RFCOMMChannel>(
        new RFCOMMChannel(std::move(platform), std::move(address), number, std::move(connect)));
}

RFCOMMChannel::RFCOMMChannel(std::shared_ptr<ClassicPlatform> platform, std::string address,
                             std::uint8_t number, ClassicPlatform::Connect connect)
    : platform_(std::move(platform)),
      address_(std::move(address)),
      number_(number),
      connect_(std::move(connect)),
      executor_(platform_->executor()) {}

RFCOMMChannel::~RFCOMMChannel() {
    // The watch and the stream belong to the executor's thread: they go there, and the stream
    // closes with the job even when the executor has gone.
    if (!watch_ && !closing_ && !stream_.isValid()) return;
    executor_.weak().post([platform = platform_, watch = watch_, closing = closing_,
                           stream = std::move(stream_), &executor = executor_]() mutable {
        if (watch) platform->unwatch(*watch);
        if (closing) executor.cancelTimer(*closing);
        stream.reset();
    });
}

Status RFCOMMChannel::write(const Bytes& bytes) {
    const auto self = shared_from_this();
    // Only the start of the open runs on the executor. The wait happens on the caller's thread,
    // which leaves the executor free to deliver the answer.
    const bool isOpen = sync(executor_, [self] { return self->openStep(); });
    if (!isOpen) {
        std::unique_lock lock(lock_);
        const auto deadline = MonotonicClock::deadline(executor_.clock().now(), Seconds{openWait});
        // opened_ is empty while an attempt is pending, 0 once the stream is open, and notOpen
        // after a failure.
        const bool answered = executor_.clock().waitUntil(lock, changed_, deadline,
                                                          [this] { return opened_.has_value(); });
        if (!answered) {
            lock.unlock();
            // Shutting also advances the attempt number, so an answer that comes after the timeout
            // is dropped.
            close();
            return fail(PeripheralError::timeout);
        }
        if (*opened_ != 0) return fail(PeripheralError::transport);
    }
    // The stream may have closed since the open step, so send checks it again and reports failure.
    const bool sent = sync(executor_, [self, &bytes] { return self->send(bytes); });
    return sent ? ok() : fail(PeripheralError::transport);
}

Result<Bytes> RFCOMMChannel::receive(double timeout) {
    COBALTINE_REQUIRE(!executor_.isCurrent(),
                      "a classic channel's receive on its own queue would wait for itself");
    std::unique_lock lock(lock_);
    const auto deadline = MonotonicClock::deadline(executor_.clock().now(), Seconds{timeout});
    if (!executor_.clock().waitUntil(lock, changed_, deadline, [this] { return !inbox_.empty(); }))
        return fail(PeripheralError::timeout);
    // Taking a message counts as use and restarts the idle countdown; this is posted because the
    // timer belongs to the executor.
    post(&RFCOMMChannel::closeLater);
    Bytes message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
}

void RFCOMMChannel::discardPending() {
    std::lock_guard guard(lock_);
    inbox_.clear();
}

void RFCOMMChannel::close() {
    post(&RFCOMMChannel::shut);
}

// After close a later write may open the stream again; after this, openStep refuses.
void RFCOMMChannel::retire() {
    executor_.post([weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->isRetired_ = true;
            self->shut();
        }
    });
}

void RFCOMMChannel::post(void (RFCOMMChannel::*step)()) {
    // The weak pointer keeps a queued step from prolonging the channel's life; if the channel is
    // gone, the step does nothing.
    executor_.post([weak = weak_from_this(), step] {
        if (const auto self = weak.lock()) ((*self).*step)();
    });
}

bool RFCOMMChannel::openStep() {
    // Stops the idle timer so that it cannot close the stream between this step and the send,
    // which starts it anew.
    if (closing_) executor_.cancelTimer(*std::exchange(closing_, std::nullopt));
    if (isRetired_ || !platform_->isConnected(address_)) {
        // A stream still open to a device that went away is closed first: its end of the stream
        // may not have reported the hang-up yet, and a write must not go into it.
        if (isOpen_) shut();
        std::lock_guard guard(lock_);
        // Setting a result ends the wait in write at once, without running into the timeout.
        opened_ = notOpen;
        return false;
    }
    if (isOpen_) return true;
    {
        std::lock_guard guard(lock_);
        // Clears the previous outcome before connecting, so write waits for this attempt and an
        // answer given during connect is not erased.
        opened_.reset();
    }
    // The answer carries its own number. If attempt 4 times out, shut moves the counter to 5 and
    // the next open takes 6, so a late answer for 4 no longer fits.
    const std::uint64_t attempt = ++attempt_;
    ClassicPlatform::Opened answer = [weak = weak_from_this(),
                                      attempt](std::optional<OwnedDescriptor> stream) mutable {
        if (const auto self = weak.lock()) self->opened(attempt, std::move(stream));
    };
    if (connect_)
        connect_(address_, number_, std::move(answer));
    else
        platform_->connect(address_, number_, std::move(answer));
    return false;
}

void RFCOMMChannel::opened(std::uint64_t attempt, std::optional<OwnedDescriptor> stream) {
    // The answer of an open given up since (timed out, closed, retired): its stream just closes.
    if (attempt != attempt_ || isOpen_) return;
    const bool success = stream && stream->isValid();
    if (success) {
        stream_ = std::move(*stream);
        isOpen_ = true;
        watch_ = platform_->watch(stream_.get(), [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->readable();
        });
        closeLater();
    }
    std::lock_guard guard(lock_);
    // Published only after the stream and its watch are in place, because this wakes the waiting
    // write.
    opened_ = success ? 0 : notOpen;
    changed_.notify_all();
}

bool RFCOMMChannel::send(const Bytes& bytes) {
    using namespace rfcomm_channel;
    if (!isOpen_ || !stream_.isValid()) return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // A send may take only part of the message: if 6 of 10 bytes go, the next round starts at
        // offset 6 with 4 left. MSG_NOSIGNAL turns a broken connection into an error where SIGPIPE
        // could end the process.
        const ssize_t n =
            ::send(stream_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{.fd = stream_.get(), .events = POLLOUT, .revents = 0};
            // The limit applies to each wait, not to the whole message. A timeout or a hang-up
            // without room fails the send, though earlier parts may already have gone out.
            if (::poll(&room, 1, sendWaitMilliseconds) == 1 && (room.revents & POLLOUT) != 0)
                continue;
        }
        return false;
    }
    closeLater();
    return true;
}

void RFCOMMChannel::readable() {
    using namespace rfcomm_channel;
    if (!stream_.isValid()) return;
    Bytes message(readSize);
    // MSG_DONTWAIT keeps a wake-up with no data from blocking the executor; such a read leaves the
    // stream open.
    const ssize_t n = ::recv(stream_.get(), message.data(), message.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        // The device closed the stream: the next write opens it again.
        shut();
        return;
    }
    message.resize(static_cast<std::size_t>(n));
    std::lock_guard guard(lock_);
    // A full inbox loses its oldest message, so the latest answers are kept.
    if (inbox_.size() >= inboxSize) inbox_.pop_front();
    inbox_.push_back(std::move(message));
    changed_.notify_all();
}

// Replaces any running countdown, so at most one is pending. Opening, sending and receiving
// restart it; bytes merely arriving do not.
void RFCOMMChannel::closeLater() {
    if (closing_) executor_.cancelTimer(*closing_);
    closing_ =
        executor_.setTimer(MonotonicClock::deadline(executor_.clock().now(), Seconds{idleClose}),
                           [weak = weak_from_this()] {
                               if (const auto self = weak.lock()) {
                                   // The timer has already fired, so its handle is cleared before
                                   // shut would try to cancel it.
                                   self->closing_.reset();
                                   self->shut();
                               }
                           });
}

void RFCOMMChannel::shut() {
    if (closing_) executor_.cancelTimer(*std::exchange(closing_, std::nullopt));
    // The watch goes before the descriptor closes, because the system may give the same number to
    // another file.
    if (watch_) platform_->unwatch(*std::exchange(watch_, std::nullopt));
    stream_.reset();
    isOpen_ = false;
    // Makes the answer of an open still under way stale, so it cannot reopen a channel that was
    // just shut.
    ++attempt_;
}

}  // namespace cobaltine
