/*
 * Builds requests for a Bragi device and judges the reports that may answer them. The static
 * makers fill in target, order and payload, framed puts one framing's header before the payload,
 * and the outcome method of the same framing decodes the answer. An empty optional means the
 * report is not an answer to this request, while an Outcome holding a Failure is the device's
 * refusal. No state is kept between calls, so the caller must pass the address and session the
 * request was framed with.
 */
#include "corsair_device/protocol/BragiRequest.h"

#include <algorithm>

#include "corsair_device/protocol/Bragi.h"

namespace cobaltine::corsair::Bragi {

namespace {

// Answers shorter than this are never an answer in either framing.
constexpr std::size_t shortestAnswer = 10;

// Low byte first: motionSync, 0x0113, becomes 13 01. fitsClassic relies on this order.
Bytes propertyID(Property property) {
    const std::uint16_t id = rawValue(property);
    return {static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
}

// Needs from to be within the answer; both callers check for ten bytes first and skip three or
// five. Trailing padding stays in the data.
Bytes tail(ByteView answer, std::size_t from) {
    return Bytes(answer.begin() + static_cast<std::ptrdiff_t>(from), answer.end());
}

}  // namespace

Request Request::read(Property property, Target from) {
    return Request{
        .target = from, .order = Order::get, .payload = propertyID(property), .repeatable = true};
}

Request Request::mode(Mode wanted, Target of) {
    Bytes payload = propertyID(Property::mode);
    const Bytes value = bytes(static_cast<std::uint32_t>(wanted));
    payload.insert(payload.end(), value.begin(), value.end());
    return Request{
        .target = of, .order = Order::set, .payload = std::move(payload), .repeatable = false};
}

Request Request::release() {
    return Request{.target = Target::peripheral,
                   .order = Order::close,
                   .payload = {0x01, 0x00},
                   .repeatable = false};
}

Request Request::size() {
    return Request{
        .target = Target::peripheral, .order = Order::size, .payload = {0x00}, .repeatable = false};
}

Request Request::chunk() {
    return Request{.target = Target::peripheral,
                   .order = Order::chunk,
                   .payload = {0x00},
                   .repeatable = false};
}

// Adds all of first without cutting it, so the caller must choose a piece that fits the report
// along with the header, the leading zero and the total.
Request Request::fileStart(ByteView first, std::uint32_t total) {
    Bytes payload{0x00};
    const Bytes count = bytes(total);
    payload.insert(payload.end(), count.begin(), count.end());
    payload.insert(payload.end(), first.begin(), first.end());
    return Request{.target = Target::peripheral,
                   .order = Order::beginWrite,
                   .payload = std::move(payload),
                   .repeatable = false};
}

bool Request::fitsClassic() const {
    if (std::find(classicOrders.begin(), classicOrders.end(), order) == classicOrders.end())
        return false;
    // payload[1] is the id's high byte: rippleControl (0x0114) has 1 there and does not fit,
    // activeProfile (0x006E) has 0 and does.
    if (order == Order::set || order == Order::get) return payload.size() < 2 || payload[1] == 0;
    return true;
}

Bytes Request::framed(Framing framing, std::uint8_t session, std::uint8_t address,
                      std::size_t length) const {
    Bytes report;
    if (framing == Framing::classic) {
        // Bit 3 is set in the request only; an answer carries the bare address, so a request
        // starting with 09 is answered with 01.
        report = {static_cast<std::uint8_t>(address | 0x08), order};
    } else {
        report = {address, 0x01, order == Order::session ? std::uint8_t{0} : session, order};
    }
    report.insert(report.end(), payload.begin(), payload.end());
    // Guarded because resize would otherwise cut off the end of a long payload.
    if (report.size() < length) report.resize(length, 0);
    return report;
}

std::optional<Outcome> Request::classicOutcome(ByteView answer, std::uint8_t address) const {
    if (answer.size() < shortestAnswer || answer[1] != order) return std::nullopt;
    const std::uint8_t status = answer[2];
    if (answer[0] == address) {
        if (status == 0) return Outcome(tail(answer, 3));
        // Tested before the order, so a get to an absent peripheral is not taken for an
        // unsupported property. Status 9 gives unsupported for a get but rejected(9) for a set.
        if (status == 6 && address != 0) return Outcome(std::unexpected(Failure::absent()));
        if (order == Order::get) return Outcome(std::unexpected(Failure::unsupported()));
        return Outcome(std::unexpected(Failure::rejected(status)));
    }
    // The receiver answering in place of the peripheral behind it.
    if (answer[0] == 0 && status != 0) return Outcome(std::unexpected(Failure::absent()));
    return std::nullopt;
}

std::optional<Outcome> Request::sessionsOutcome(ByteView answer, std::uint8_t address,
                                                std::uint8_t session) const {
    if (answer.size() < shortestAnswer || answer[0] != address || answer[3] != order)
        return std::nullopt;
    // Checked before the session is compared, so a refusal counts whatever session byte it
    // carries.
    if (answer[1] == 0x0F) return Outcome(std::unexpected(Failure::refused()));
    if (answer[1] != 0x00) return std::nullopt;
    // The request that opens a session was sent with session 0, so the answer's session byte is
    // not compared for it.
    if (order != Order::session && answer[2] != session) return std::nullopt;
    switch (const std::uint8_t status = answer[4]) {
        case 0:
            return Outcome(tail(answer, 5));
        case 5:
            return Outcome(std::unexpected(Failure::unsupported()));
        case 3:
            return Outcome(std::unexpected(Failure::refused()));
        default:
            return Outcome(std::unexpected(Failure::rejected(status)));
    }
}

}  // namespace cobaltine::corsair::Bragi
