/*
 * Sends one Bluetooth command at a time and gathers its reply from a stream of notifications. once
 * does the whole round trip, send adds the second try for a busy read, and probe turns a plain
 * refusal into an empty value. The steps share the transport's incoming queue, so leftovers of one
 * request must be removed before the next is read.
 */
#include "razer_device/BluetoothExchange.h"

#include <string>

#include "razer_protocol/BluetoothReply.h"

namespace cobaltine::razer {

namespace {

// The mapping steers the callers: send repeats a read only on busy, and probe turns notSupported
// and failure into no value. Every status without its own case counts as a failure.
PeripheralError rejection(std::uint8_t status) {
    switch (status) {
        case 0x01:
            return PeripheralError::busy;
        case 0x05:
            return PeripheralError::notSupported;
        default:
            return PeripheralError::failure;
    }
}

}  // namespace

BluetoothExchange::BluetoothExchange(std::shared_ptr<ReportTransport> transport,
                                     std::shared_ptr<const MonotonicClock> clock,
                                     ReadingNotes& readings)
    : transport_(std::move(transport)), clock_(std::move(clock)), readings_(readings) {}

Result<Bytes> BluetoothExchange::once(const BluetoothCommand& command, Noting noting) {
    id_ = id_ == 0xFF ? initialID : static_cast<std::uint8_t>(id_ + 1);
    const std::uint8_t id = id_;
    const bool notesFailures = noting == Noting::noted && command.isRead();
    const Bytes key = noteKey(command);

    // Must come before the write, or the reply itself could be thrown away with the old
    // notifications.
    transport_->discardPending();
    // Counted before the bytes go out, so a write that fails halfway is still counted as one that
    // may have changed the device.
    if (!command.isRead()) ++writesSent_;
    for (const Bytes& piece : command.writes(id))
        if (auto written = transport_->write(piece); !written) return fail(written.error());

    // One deadline covers the whole reply. Each receive gets only the time that is left, so a
    // stream of foreign notifications cannot extend the wait.
    const auto deadline = MonotonicClock::deadline(clock_->now(), replyTimeout);
    BluetoothReply reply(id);
    Bytes raw;
    while (true) {
        const auto now = clock_->now();
        if (now >= deadline) {
            if (notesFailures) readings_.note(key, "timeout", raw);
            return fail(PeripheralError::timeout);
        }
        auto notification = transport_->receive(Seconds(deadline - now));
        if (!notification) {
            if (notesFailures) readings_.note(key, std::string(toText(notification.error())), raw);
            return fail(notification.error());
        }
        // Collects every notification, including those the reply skips, so a failure note shows
        // all that arrived.
        raw.insert(raw.end(), notification->begin(), notification->end());
        auto outcome = reply.append(*notification);
        switch (outcome.kind) {
            case BluetoothReply::Outcome::Case::incomplete:
                continue;
            case BluetoothReply::Outcome::Case::complete:
                if (noting == Noting::noted) readings_.clear(key);
                return std::move(outcome.payload);
            case BluetoothReply::Outcome::Case::rejected: {
                const Bytes status{outcome.status};
                if (notesFailures)
                    readings_.note(key, "status " + ReadingNotes::hex(status), *notification);
                // A rejecting header is a whole header (8 bytes), so byte 1 is there.
                discard((*notification)[1]);
                return fail(rejection(outcome.status));
            }
        }
    }
}

void BluetoothExchange::discard(std::size_t count) {
    const auto deadline = MonotonicClock::deadline(clock_->now(), drainTime);
    while (count > 0) {
        const auto now = clock_->now();
        if (now >= deadline) return;
        auto notification = transport_->receive(Seconds(deadline - now));
        if (!notification) return;
        // Taking the smaller of the two keeps the unsigned count from wrapping: with 5 bytes left
        // and a notification of 20, it ends at 0.
        count -= std::min(count, notification->size());
    }
}

void BluetoothExchange::drain() {
    const auto deadline = MonotonicClock::deadline(clock_->now(), drainTime);
    while (true) {
        const auto now = clock_->now();
        if (now >= deadline) return;
        if (!transport_->receive(Seconds(deadline - now))) return;
    }
}

Result<Bytes> BluetoothExchange::send(const BluetoothCommand& command, Noting noting) {
    auto reply = once(command, noting);
    // A write is not repeated, since the first one may already have taken effect. A second busy
    // answer to a read is returned as it is.
    if (reply || reply.error() != PeripheralError::busy || !command.isRead()) return reply;
    drain();
    return once(command, noting);
}

Result<std::optional<Bytes>> BluetoothExchange::probe(const BluetoothCommand& command) {
    auto reply = send(command, Noting::noted);
    if (reply) return std::optional<Bytes>(std::move(*reply));
    // Busy, timeout and the remaining errors stay errors, because they do not tell whether the
    // device has the command.
    if (reply.error() == PeripheralError::notSupported || reply.error() == PeripheralError::failure)
        return std::optional<Bytes>{};
    return fail(reply.error());
}

}  // namespace cobaltine::razer
