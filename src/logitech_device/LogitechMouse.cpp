/*
 * Finds which index on the transport is the device and carries feature requests to it, turning
 * each reply into a payload or an error. `ask`, `askIf` and `askLong` first get the feature's
 * index from `index`, which resolves the device when needed, and then send through `answer`.
 * `device_` and `features_` keep what was found, so later requests skip the search. A feature
 * index is stored only once the device is known, and the two must be cleared together.
 */
#include "logitech_device/LogitechMouse.h"

#include <fmt/format.h>

#include "peripherals/Require.h"

namespace cobaltine::logitech {

namespace {

// The HID++ 1.0 codes by which a receiver says the device at an index is away.
bool meansAway(const HIDPP::Reply& reply) {
    // Only the legacy error type counts; a `FeatureError` with one of these numbers does not mean
    // away.
    const auto* legacy = std::get_if<HIDPP::LegacyError>(&reply);
    return legacy && (legacy->code == 4 || legacy->code == 8 || legacy->code == 9);
}

std::uint8_t errorCode(const HIDPP::Reply& reply) {
    if (const auto* legacy = std::get_if<HIDPP::LegacyError>(&reply)) return legacy->code;
    if (const auto* feature = std::get_if<HIDPP::FeatureError>(&reply)) return feature->code;
    return 0;
}

}  // namespace

// The transport must not be null, as it is asked for its link and its input behaviour here. It is
// copied into the members rather than moved, because later initializers still read it.
LogitechMouse::LogitechMouse(std::shared_ptr<ReportTransport> transport,
                             std::shared_ptr<OriginalStore> originals,
                             std::shared_ptr<const MonotonicClock> clock)
    : transport_(transport),
      reports_(transport, HIDPP::format(), std::move(clock)),
      unsolicited_(transport->unsolicited()),
      noticed_(std::make_shared<HIDPP::Noticed>()),
      originals_(std::move(originals)),
      published_(std::make_shared<std::atomic<int>>(-1)),
      rotates_(transport->repeatsLastInput()),
      linked_(transport->connection()),
      noticeReaders_(std::make_shared<std::atomic<int>>(0)) {}

LogitechMouse::~LogitechMouse() = default;

// Every change of `device_` has to go through here, so that the atomic copy for the notice threads
// changes with it.
void LogitechMouse::setDevice(std::optional<std::uint8_t> index) {
    device_ = index;
    published_->store(index ? *index : -1);
}

Result<Bytes> LogitechMouse::exchange(const HIDPP::Request& request, int attempts) {
    auto answered = answer(request, attempts);
    if (!answered) return fail(answered.error());
    return std::move(answered->payload);
}

Result<LogitechMouse::Answer> LogitechMouse::answer(const HIDPP::Request& request, int attempts) {
    COBALTINE_REQUIRE(attempts >= 0, "an exchange takes a count of attempts, never a negative one");
    // The flag describes the latest request only, so a caller that needs it must read it before
    // sending another.
    isAway_ = false;
    // The software id is left out of the key, so a request sent again under another id still finds
    // its own note.
    Bytes key{request.device, request.feature, request.function};
    key.insert(key.end(), request.parameters.begin(), request.parameters.end());

    // This is also the result when `attempts` is 0 and nothing is sent.
    PeripheralError last = PeripheralError::timeout;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        HIDPP::Request sent = request;
        if (rotates_) {
            // The ids run from 1 to 15 and then back to 1, leaving out 0. A new one for each
            // attempt tells a fresh reply from the last input repeated by the transport.
            software_ = software_ >= 15 ? 1 : static_cast<std::uint8_t>(software_ + 1);
            sent.software = software_;
        }
        std::optional<HIDPP::Reply> answer;
        // The callback keeps the parsed reply as it accepts a report, so `answer` is set whenever
        // `raw` succeeds. The branches below rely on that when they dereference it.
        auto raw = reports_.request(sent.frame(), attemptTimeout, [&](ByteView report) {
            answer = HIDPP::reply(sent, report);
            return answer.has_value();
        });
        if (!raw) {
            last = raw.error();
        } else if (const auto* payload = std::get_if<HIDPP::Payload>(&*answer)) {
            // A success removes the error noted earlier for the same request.
            readings_.clear(key);
            return Answer{payload->bytes, raw->size()};
        } else {
            last = HIDPP::failure(*answer).value_or(PeripheralError::failure);
            if (meansAway(*answer)) {
                isAway_ = true;
            } else {
                // An attempt before this one may have said the device is away; this reply shows
                // another error, so that no longer holds.
                isAway_ = false;
                readings_.note(key, fmt::format("error {:02X}", errorCode(*answer)), *raw);
            }
        }
        // Only busy and timeout are worth another attempt; any other error ends the loop with
        // attempts left.
        if (last != PeripheralError::busy && last != PeripheralError::timeout) break;
    }
    return fail(last);
}

// Pings the index, looks up its name feature and asks that for the device type. A transport error
// ends the whole search, while any other failure only rules this index out.
Result<std::optional<std::uint8_t>> LogitechMouse::probeIndex(std::uint8_t index,
                                                              bool& isAwayHere) {
    isAwayHere = false;
    // The ping byte runs from 1 to 255 and changes with each probe, so the echo checked below
    // belongs to this ping.
    ping_ = ping_ == 255 ? 1 : static_cast<std::uint8_t>(ping_ + 1);
    // A single attempt, since an empty index can cost the full timeout and up to seven are
    // searched.
    const auto pong = exchange(HIDPP::Request(index, 0, 1, {0x00, 0x00, ping_}),
                               1);
    if (!pong) {
        if (pong.error() == PeripheralError::transport) return fail(pong.error());
        // Read before the next exchange, which resets `isAway_`.
        isAwayHere = isAway_;
        return std::nullopt;
    }
    // Function 0 of the root feature, at index 0, gives the index of the feature id in its
    // parameters, here 0x0005. An answer of 0 means the device lacks it.
    const auto named = exchange(
        HIDPP::Request(index, 0, 0, {0x00, 0x05}), 2);
    if (!named) {
        if (named.error() == PeripheralError::transport) return fail(named.error());
        return std::nullopt;
    }
    const std::uint8_t nameIndex = (*named)[0];
    if (nameIndex == 0) return std::nullopt;
    const auto type = exchange(HIDPP::Request(index, nameIndex, 2), 2);
    if (!type) {
        if (type.error() == PeripheralError::transport) return fail(type.error());
        return std::nullopt;
    }
    // The index qualifies with a protocol version of at least 2, the ping byte echoed, and a type
    // other than the receiver's own. With `ping_` at 9, a pong of 4, 2, 9 passes and one of 4, 2,
    // 8 does not.
    if ((*pong)[0] < 2 || (*pong)[2] != ping_ || (*type)[0] == receiverType) return std::nullopt;
    kind_ = HIDPP::keyboardTypes().contains((*type)[0]) ? PeripheralKind::keyboard
                                                         : PeripheralKind::mouse;
    return index;
}

Result<std::uint8_t> LogitechMouse::resolveDevice() {
    if (device_) return *device_;
    int away = 0;
    for (const std::uint8_t index : searchedIndexes) {
        bool isAwayHere = false;
        const auto taken = probeIndex(index, isAwayHere);
        if (!taken) return fail(taken.error());
        if (*taken) {
            setDevice(**taken);
            return **taken;
        }
        // The direct index is not counted, so 6 means all the receiver slots. Five slots away and
        // one silent give `timeout`, not `asleep`.
        if (isAwayHere && index != HIDPP::directIndex) ++away;
    }
    return fail(away == 6 ? PeripheralError::asleep : PeripheralError::timeout);
}

Result<std::optional<std::uint8_t>> LogitechMouse::index(Feature feature) {
    const auto id = rawValue(feature);
    if (auto known = features_.find(id); known != features_.end()) {
        // A stored 0 is a known absence and is answered without a request.
        if (known->second == 0) return std::nullopt;
        return known->second;
    }
    const auto device = resolveDevice();
    if (!device) return fail(device.error());
    // The id is sent high byte first, so 0x1004 goes out as 0x10, 0x04. A failed lookup stores
    // nothing and is tried again on the next call.
    const auto found = exchange(HIDPP::Request(*device, 0, 0, {static_cast<std::uint8_t>(id >> 8),
                                                static_cast<std::uint8_t>(id & 0xFF)}),
                                2);
    if (!found) return fail(found.error());
    const std::uint8_t at = (*found)[0];
    features_[id] = at;
    noticed_->learn(feature, at);
    if (at == 0) return std::nullopt;
    return at;
}

// Turns the empty answer of `askIf` into `notSupported`, for callers that cannot go on without the
// feature.
Result<Bytes> LogitechMouse::ask(Feature feature, std::uint8_t function, Bytes parameters,
                                 int attempts) {
    auto answer = askIf(feature, function, std::move(parameters), attempts);
    if (!answer) return fail(answer.error());
    if (!*answer) return fail(PeripheralError::notSupported);
    return std::move(**answer);
}

Result<std::optional<Bytes>> LogitechMouse::askIf(Feature feature, std::uint8_t function,
                                                  Bytes parameters, int attempts) {
    const auto at = index(feature);
    if (!at) return fail(at.error());
    if (!*at) return std::optional<Bytes>();
    // `device_` is set here: `index` has either just resolved it or found an entry stored after it
    // was resolved.
    auto payload = exchange(HIDPP::Request(*device_, **at, function, std::move(parameters)),
                            attempts);
    if (!payload) return fail(payload.error());
    return std::optional<Bytes>(std::move(*payload));
}

Result<Bytes> LogitechMouse::askLong(Feature feature, std::uint8_t function, Bytes parameters,
                                     int attempts) {
    const auto at = index(feature);
    if (!at) return fail(at.error());
    if (!*at) return fail(PeripheralError::notSupported);
    // Goes to `answer` rather than `exchange`, which drops the report length checked below.
    auto answered = answer(HIDPP::Request(*device_, **at, function, std::move(parameters)),
                           attempts);
    if (!answered) return fail(answered.error());
    // A short report carries 3 payload bytes; the padding would pass for device content.
    if (answered->length < HIDPP::longLength) return fail(PeripheralError::invalidResponse);
    return std::move(answered->payload);
}

}  // namespace cobaltine::logitech
