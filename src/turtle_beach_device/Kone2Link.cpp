/*
 * Sends requests to the mouse as feature reports and turns its answers into checked bytes or an
 * error. Block selection, block writes and profile activation share one send path, which holds the
 * calling thread until the mouse gives a verdict. A block read uses that path to select the block
 * and only then fetches the report, since the report carries whatever was selected. Errors from
 * the exchange pass through unchanged.
 */
#include "turtle_beach_device/Kone2Link.h"

#include <thread>

#include "peripherals/EnumNames.h"

namespace cobaltine::turtlebeach {

Kone2Link::Pause Kone2Link::sleeping() {
    return [](Seconds span) { std::this_thread::sleep_for(span); };
}

Kone2Link::Kone2Link(std::shared_ptr<FeatureExchange> exchange, ReadingNotes& readings,
                     Pause pause)
    : exchange_(std::move(exchange)), readings_(readings), pause_(std::move(pause)) {}

Result<Bytes> Kone2Link::read(Kone2::Report report) {
    const auto id = static_cast<std::uint8_t>(report);
    auto bytes = exchange_->read(id);
    if (!bytes) return fail(bytes.error());
    // The length is compared first, so the first byte is looked at only in a report of the
    // expected size.
    if (bytes->size() != Kone2::length(report) || (*bytes)[0] != id) {
        readings_.note({id}, "unparsed", *bytes);
        return fail(PeripheralError::invalidResponse);
    }
    return bytes;
}

Result<bool> Kone2Link::status() {
    const auto id = static_cast<std::uint8_t>(Kone2::Report::status);
    const auto bytes = exchange_->read(id);
    if (!bytes) return fail(bytes.error());
    if (bytes->size() != Kone2::length(Kone2::Report::status) || (*bytes)[0] != id) {
        readings_.note({id}, "unparsed", *bytes);
        return fail(PeripheralError::invalidResponse);
    }
    switch ((*bytes)[1]) {
        case Kone2::Status::done:
            return true;
        case Kone2::Status::failed:
            return fail(PeripheralError::failure);
        case Kone2::Status::busy:
            return false;
        default:
            return fail(PeripheralError::invalidResponse);
    }
}

Status Kone2Link::send(ByteView bytes) {
    if (const Status sent = exchange_->send(bytes); !sent) return sent;
    pause_(settle);
    auto done = status();
    // The loop ends on a verdict, an error or the last poll. A mouse that stays busy costs 0.1 +
    // 17 * 0.05 = 0.95 seconds of pauses and 18 status reads.
    for (int poll = 0; done && !*done && poll < polls; ++poll) {
        pause_(Kone2Link::poll);
        done = status();
    }
    if (!done) return fail(done.error());
    if (!*done) return fail(PeripheralError::timeout);
    return ok();
}

Result<Bytes> Kone2Link::read(Kone2::Block block, int profile) {
    const Bytes request = Kone2::select(block, profile);
    if (const Status selected = send(request); !selected) {
        const PeripheralError error = selected.error();
        // Only a refusal or a malformed status is noted against the request; a timeout or an
        // exchange error is returned without a note.
        if (error == PeripheralError::failure || error == PeripheralError::invalidResponse)
            readings_.note(request, std::string(toText(error)), {});
        return fail(error);
    }
    auto bytes = read(Kone2::report(block));
    if (!bytes) return fail(bytes.error());
    if (!Kone2::isSound(*bytes, block, profile)) {
        readings_.note(request, "unparsed", *bytes);
        return fail(PeripheralError::invalidResponse);
    }
    // A sound read removes the note left under this request, so an earlier failure does not
    // outlast it.
    readings_.clear(request);
    return bytes;
}

Status Kone2Link::activate(int profile) {
    if (profile < 0 || profile >= Kone2::profileCount) return fail(PeripheralError::invalidValue);
    return send(Kone2::activation(profile));
}

}  // namespace cobaltine::turtlebeach
