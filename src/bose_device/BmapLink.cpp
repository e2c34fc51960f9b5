/*
 * Sends one request and waits for a packet with the same block and function number. exchange()
 * puts a version request in front when the link has been quiet, then hands over to send(), which
 * judges the first matching packet. lastUse_ ties the two together: a matching packet sets it,
 * while a failed write or a receive error other than a timeout clears it, so that the next
 * exchange() asks for the version again.
 */
#include "bose_device/BmapLink.h"

#include <chrono>
#include <cstdio>
#include <utility>

namespace cobaltine::bose {

BmapLink::BmapLink(std::shared_ptr<StreamTransport> channel, ReadingNotes& readings,
                   std::shared_ptr<const MonotonicClock> clock)
    : channel_(std::move(channel)), readings_(readings), clock_(std::move(clock)) {}

std::string BmapLink::printable(ByteView payload) {
    std::string text;
    for (const std::uint8_t byte : payload)
        if (byte >= 0x20 && byte <= 0x7E) text.push_back(static_cast<char>(byte));
    return text;
}

void BmapLink::note(const Bmap::Request& request, const Bytes& key, const std::string& text,
                    ByteView raw) {
    readings_.note(key, text, Bmap::isDeviceManagement(request.function) ? ByteView{} : raw);
}

Result<Bytes> BmapLink::send(const Bmap::Request& request) {
    // Replies are matched by function alone, so a late answer to an earlier request could
    // otherwise pass for this one.
    channel_->discardPending();
    const Bytes bytes = request.bytes();
    // Device management carries addresses: its key is the header alone.
    const Bytes key = Bmap::isDeviceManagement(request.function)
                          ? Bytes(bytes.begin(), bytes.begin() + 4)
                          : bytes;
    if (auto written = channel_->write(bytes); !written) {
        lastUse_.reset();
        return fail(written.error());
    }
    const auto deadline = MonotonicClock::deadline(clock_->now(), Seconds{replyWait});
    const std::uint8_t block = Bmap::block(request.function);
    const std::uint8_t number = Bmap::number(request.function);
    Bytes gathered;
    Bytes buffer;
    while (clock_->now() < deadline) {
        // The deadline is fixed once, and the remaining time shrinks with every chunk, so
        // unrelated traffic cannot prolong the wait.
        const double left = std::chrono::duration_cast<Seconds>(deadline - clock_->now()).count();
        auto received = channel_->receive(left);
        if (!received) {
            if (received.error() == PeripheralError::timeout) break;
            lastUse_.reset();
            return fail(received.error());
        }
        gathered.insert(gathered.end(), received->begin(), received->end());
        buffer.insert(buffer.end(), received->begin(), received->end());
        for (const auto& packet : Bmap::packets(buffer)) {
            if (packet.block != block || packet.function != number) continue;
            // An error or odd reply counts as use too, since it shows that the headset is
            // responding.
            lastUse_ = clock_->now();
            const auto op = Bmap::op(packet.operation);
            const bool isStart = request.op == Bmap::Operator::start;
            // Get and setGet are answered by status, start by result or processing. Processing is
            // enough here, so a start request may return before its effect is complete.
            const bool answers =
                op &&
                ((*op == Bmap::Operator::status && !isStart) ||
                 ((*op == Bmap::Operator::result || *op == Bmap::Operator::processing) && isStart));
            if (answers) {
                readings_.clear(key);
                return packet.payload;
            }
            if (op == Bmap::Operator::error) {
                // An error without a payload is read as code 0, which ends as a plain failure.
                const std::uint8_t code = packet.payload.empty() ? 0 : packet.payload[0];
                char text[16];
                std::snprintf(text, sizeof text, "error %02X", code);
                note(request, key, text, packet.bytes());
                return fail(Bmap::isAbsent(code) ? PeripheralError::notSupported
                                                 : PeripheralError::failure);
            }
            note(request, key, "unparsed", packet.bytes());
            return fail(PeripheralError::invalidResponse);
        }
    }
    note(request, key, "timeout", gathered);
    return fail(PeripheralError::timeout);
}

Result<Bytes> BmapLink::exchange(const Bmap::Request& request) {
    const auto now = clock_->now();
    // Exactly 4 seconds of quiet does not yet trigger the version request. If that request fails,
    // the actual request is not sent.
    if (!lastUse_ || now - *lastUse_ > Seconds{quietSpan}) {
        auto version = send(Bmap::Request::get(Bmap::Function::version));
        if (!version) return fail(version.error());
        version_ = printable(*version);
    }
    return send(request);
}

}  // namespace cobaltine::bose
