/*
 * Carries requests to the mouse and turns its replies into data or errors. read and write check
 * the request's kind and pass it to attempt, which synchronises first if needed and then calls
 * exchange for the sending, repeating and note keeping. A refusal travels through exchange as a
 * successful result holding an error, and attempt maps it to a failure. The synced flag is the
 * state that links one call to the next.
 */
#include "turtle_beach_device/KoneLink.h"

#include <thread>
#include <utility>

#include "turtle_beach_device/protocol/Kone.h"

namespace cobaltine::turtlebeach {

namespace {

// The bytes a request's reading notes are kept under.
constexpr std::size_t koneNoteKeyLength = 12;

}  // namespace

KoneLink::Pause KoneLink::sleeping() {
    return [](Seconds span) { std::this_thread::sleep_for(span); };
}

KoneLink::KoneLink(std::shared_ptr<ReportTransport> transport, ReadingNotes& readings,
                   std::shared_ptr<const MonotonicClock> clock, Pause pause)
    : reports_(std::move(transport), Kone::format(), std::move(clock)),
      readings_(readings),
      pause_(std::move(pause)) {}

Result<Bytes> KoneLink::read(const Kone::Request& request) {
    if (!request.isRead()) return fail(PeripheralError::invalidValue);
    return attempt(request);
}

Status KoneLink::write(const Kone::Request& request) {
    if (!request.isWrite()) return fail(PeripheralError::invalidValue);
    if (auto answered = attempt(request); !answered) return fail(answered.error());
    return ok();
}

Result<Bytes> KoneLink::attempt(const Kone::Request& request) {
    if (!isSynced_) {
        auto synced = exchange(Kone::Request::sync());
        if (!synced) return fail(synced.error());
        // Only an asleep refusal stops here, leaving the flag clear so the next request
        // synchronises again. Any other refusal still counts as synced, since the mouse did
        // answer.
        if (!synced->has_value() && synced->error().isAsleep())
            return fail(PeripheralError::asleep);
        isSynced_ = true;
    }
    auto answer = exchange(request);
    if (!answer) return fail(answer.error());
    if (answer->has_value()) return std::move(**answer);
    return fail(answer->error().isAsleep() ? PeripheralError::asleep : PeripheralError::failure);
}

Result<Kone::Request::Answer> KoneLink::exchange(const Kone::Request& request) {
    const auto isAnswer = [&](ByteView report) { return request.answer(report).has_value(); };
    // A write goes out once: a timeout does not tell whether the mouse already applied it.
    const int sends = request.isWrite() ? 1 : readSends;
    Result<Bytes> reply = fail(PeripheralError::timeout);
    for (int send = 0; send < sends; ++send) {
        reply = reports_.request(request.bytes(), replyTimeout, isAnswer);
        if (request.isWrite()) pause_(writePause);
        // Only a timeout leads to another send; other transport errors end the loop at once.
        if (reply || reply.error() != PeripheralError::timeout) break;
    }
    if (!reply) return fail(reply.error());

    // The exchange only hands back a report that answers the request.
    Kone::Request::Answer answer = *request.answer(*reply);
    // Requests that share these leading bytes share one note, which an accepted answer clears.
    const Bytes key(request.bytes().begin(), request.bytes().begin() + koneNoteKeyLength);
    if (answer) {
        readings_.clear(key);
    } else if (!answer.error().isAsleep() && request != Kone::Request::sync()) {
        const Bytes code{answer.error().code};
        readings_.note(key, "refused " + ReadingNotes::hex(code), *reply);
    }
    return answer;
}

}  // namespace cobaltine::turtlebeach
