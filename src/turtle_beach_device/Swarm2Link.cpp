/*
 * Carries reads and orders over a feature exchange, directly on a cable or inside a receiver
 * session. With a relay in the path, a request runs as the body of within, which opens the session
 * if none is open, runs the body and schedules a close tagged with the turn number. A read of the
 * profile block serves as the proof that the mouse answers, both after an open and after orders.
 * isSilent_ is shared by these steps: it is set when the receiver acknowledged but the mouse has
 * not answered yet, and cleared by a mouse answer, which decides whether a timeout is reported as
 * asleep.
 */
#include "turtle_beach_device/Swarm2Link.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "turtle_beach_device/Swarm2Timer.h"
#include "turtle_beach_device/protocol/Swarm2.h"
#include "turtle_beach_device/protocol/Swarm2Notice.h"
#include "turtle_beach_device/protocol/Swarm2Session.h"

namespace cobaltine::turtlebeach {

using Swarm2::Message;
using Swarm2::Notice;
using Swarm2::Order;
using Swarm2::Selector;

namespace {

namespace swarm2Link {

// A reading note's key: the request's first 12 bytes.
Bytes noteKey(const Message& message) {
    // The end is clamped to the message length, so a 5-byte request gives a 5-byte key instead of
    // reading past its end.
    return Bytes(message.bytes.begin(),
                 message.bytes.begin() + std::min<std::ptrdiff_t>(12, std::ssize(message.bytes)));
}

bool isOrderCode(std::uint8_t code) {
    // Compares against the named values of Order, so that a raw byte is cast to the enum only when
    // it is one of them.
    return std::ranges::any_of(EnumNames<Order>::cases,
                               [code](const auto& c) { return std::uint8_t(c.value) == code; });
}

// The final status of a matching acknowledgement: refused (above 2) is `failure`.
Status acknowledged(std::uint8_t status) {
    // Zero alone is success; any other status passed in becomes a failure.
    return status == 0 ? ok() : fail(PeripheralError::failure);
}

}  // namespace swarm2Link

}  // namespace

Swarm2Link::Pause Swarm2Link::sleeping() {
    // Zero and negative spans return at once without sleeping.
    return [](Seconds span) {
        if (span > Seconds{0}) std::this_thread::sleep_for(span);
    };
}

std::shared_ptr<Swarm2Link> Swarm2Link::make(Path path, std::shared_ptr<FeatureExchange> exchange,
                                             std::shared_ptr<ReadingNotes> readings, Pause pause,
                                             std::shared_ptr<const MonotonicClock> clock,
                                             Schedule schedule) {
    // The constructor is private, so std::make_shared cannot reach it; the shared_ptr is built
    // around a plain new.
    return std::shared_ptr<Swarm2Link>(new Swarm2Link(std::move(path), std::move(exchange),
                                                      std::move(readings), std::move(pause),
                                                      std::move(clock), std::move(schedule)));
}

// Null readings, pause and clock are replaced by defaults, but exchange has no fallback and is
// dereferenced without a check, so it must not be null.
Swarm2Link::Swarm2Link(Path path, std::shared_ptr<FeatureExchange> exchange,
                       std::shared_ptr<ReadingNotes> readings, Pause pause,
                       std::shared_ptr<const MonotonicClock> clock, Schedule schedule)
    : path_(std::move(path)),
      exchange_(std::move(exchange)),
      readings_(readings ? std::move(readings) : std::make_shared<ReadingNotes>()),
      pause_(pause ? std::move(pause) : sleeping()),
      clock_(clock ? std::move(clock) : MonotonicClock::system()),
      schedule_(std::move(schedule)) {
    if (!schedule_) {
        timer_ = std::make_shared<Swarm2Timer>(clock_);
        // A raw pointer is enough here: timer_ is declared before schedule_, so the timer outlives
        // the function that uses it.
        schedule_ = [timer = timer_.get()](Seconds after, Job job) {
            timer->schedule(after, std::move(job));
        };
    }
}

Swarm2Link::~Swarm2Link() {
    // Posts the close directly rather than through close(), so destruction does not go through the
    // acknowledgement waits and retries.
    if (path_.relay && (isOpen_ || closePending_)) (void)post(Swarm2::Session::close());
}

Status Swarm2Link::post(const Message& message) {
    return exchange_->send(message.bytes);
}

bool Swarm2Link::canListen() const {
    // Takes no lock, because open and close call this while already holding lock_, which is not
    // recursive.
    return exchange_->hasEvents() && !exchange_->missing();
}

void Swarm2Link::resetQuiet() {
    const std::lock_guard hold(lock_);
    unanswered_ = 0;
    // The earliest time point makes the quiet check in open pass for the next turn. isSilent_ is
    // left as it is.
    quietUntil_ = MonotonicClock::TimePoint::min();
}

bool Swarm2Link::isSessionOpen() const {
    const std::lock_guard hold(lock_);
    return isOpen_;
}

Result<Bytes> Swarm2Link::fetch(Selector selector, int profile, std::optional<int> size) {
    // The profile travels as a single byte, so values outside 0 to 255 are refused before the cast
    // could wrap them.
    if (profile < 0 || profile > 0xFF) return fail(PeripheralError::invalidValue);
    const auto message = Swarm2::message(
        Order::read, Bytes{0x00, static_cast<std::uint8_t>(selector),
                           static_cast<std::uint8_t>(profile)});
    const int wanted = size.value_or(Swarm2::replySize(selector));
    std::optional<Bytes> unmatched;
    Bytes accepted;
    // Polls until the predicate accepts a report or the attempts run out: 60 reads 5 ms apart make
    // about 0.3 s through the receiver, 5 reads about 25 ms on the cable.
    const auto answer = exchange_->request(
        message->bytes, path_.attempts, [this] { pause_(path_.wait); },
        [&](ByteView report) {
            if (auto reply = Swarm2::reply(report, selector, wanted)) {
                accepted = std::move(*reply);
                return true;
            }
            // Each rejected report replaces the one before, so a note shows the last one seen.
            unmatched = Bytes(report.begin(), report.end());
            return false;
        });
    const Bytes key = swarm2Link::noteKey(*message);
    if (answer) {
        isSilent_ = false;
        // A good reply makes an earlier note for the same request obsolete.
        readings_->clear(key);
        return accepted;
    }
    if (answer.error() != PeripheralError::timeout) return fail(answer.error());
    // Reports seen while the mouse is known to be silent are not noted, as the missing reply is
    // already explained.
    if (!isSilent_ && unmatched) readings_->note(key, "unmatched", *unmatched);
    return fail(isSilent_ ? PeripheralError::asleep : PeripheralError::timeout);
}

Result<int> Swarm2Link::count(Selector selector, int profile) {
    if (profile < 0 || profile > 0xFF) return fail(PeripheralError::invalidValue);
    const auto message = Swarm2::message(
        Order::read, Bytes{0x00, static_cast<std::uint8_t>(selector),
                           static_cast<std::uint8_t>(profile)});
    int found = 0;
    const auto answer = exchange_->request(
        message->bytes, path_.attempts, [this] { pause_(path_.wait); },
        [&](ByteView report) {
            // The record count is not known beforehand, so each possible reply size is tried in
            // rising order and the first match wins. A reply that fits size 13 gives 2 records,
            // since 4 * 2 + 5 = 13.
            for (int n = 1; n <= mostRecords; ++n)
                if (Swarm2::reply(report, selector, 4 * n + 5)) {
                    found = n;
                    return true;
                }
            return false;
        });
    if (answer) {
        isSilent_ = false;
        return found;
    }
    if (answer.error() != PeripheralError::timeout) return fail(answer.error());
    return fail(isSilent_ ? PeripheralError::asleep : PeripheralError::timeout);
}

// Must run inside a listening call whose listener was active before the session message was
// posted, so that a quick acknowledgement is not missed.
Result<std::optional<int>> Swarm2Link::settled(EventListener& listener, bool needsRate) {
    const auto ack = listener.await(ackWait, [](ByteView report) {
        return Notice::ack(report, receiverSource, Order::session).has_value();
    });
    if (!ack) return fail(ack.error());
    if (const Status done = swarm2Link::acknowledged(
            *Notice::ack(*ack, receiverSource, Order::session));
        !done)
        return fail(done.error());
    // The rate notice gets 0.5 s when it is required and 0.3 s when it is optional. Only the
    // optional case treats a timeout as success, returning an empty rate.
    const auto notice = listener.await(needsRate ? neededRateWait : rateWait, [](ByteView report) {
        return Notice::rate(report).has_value();
    });
    if (notice) return std::optional(*Notice::rate(*notice));
    if (notice.error() != PeripheralError::timeout) return fail(notice.error());
    if (needsRate) return fail(PeripheralError::hostControlled);
    return std::optional<int>();
}

Status Swarm2Link::open(const Relay& relay, bool hearing) {
    // During the rest period nothing is sent and the failure is not counted, so asking repeatedly
    // does not lengthen the rest.
    if (clock_->now() < quietUntil_)
        return fail(isSilent_ ? PeripheralError::asleep : PeripheralError::timeout);
    isOpen_ = true;
    auto attempt = [&]() -> Status {
        if (hearing && canListen()) {
            // Set before the wait, so that a close after a failed open also listens for its
            // acknowledgement.
            heard_ = true;
            const auto lowered = exchange_->listening([&](EventListener& listener) -> Result<bool> {
                if (const Status sent = post(Swarm2::Session::open()); !sent)
                    return fail(sent.error());
                // The receiver's acknowledgement, then whether a rate notice followed it.
                const auto rate = settled(listener, false);
                if (!rate) return fail(rate.error());
                return rate->has_value();
            });
            if (!lowered) return fail(lowered.error());
            lowered_ = *lowered;
            // The receiver has answered but the mouse has not yet. If the read below times out,
            // fetch therefore reports asleep; if it succeeds, fetch clears the flag.
            isSilent_ = true;
        } else {
            if (const Status sent = post(Swarm2::Session::open()); !sent) return sent;
            // Without events there is no acknowledgement to wait for, so a fixed pause gives the
            // session time to open.
            pause_(relay.settle);
        }
        const auto proof = fetch(Selector::profile, 0, std::nullopt);
        return proof ? ok() : fail(proof.error());
    };
    const Status opened = attempt();
    if (opened) {
        unanswered_ = 0;
        return ok();
    }
    ++unanswered_;
    // Doubles the rest with each failure in a row. With the defaults the rests are 10, 20 and 40
    // s, then 80 s is cut to 60 s. The exponent stops at 30 to keep the power bounded.
    const double lower = relay.restLower.count() * std::pow(2.0, std::min(unanswered_ - 1, 30));
    quietUntil_ =
        MonotonicClock::deadline(clock_->now(), Seconds{std::min(relay.restUpper.count(), lower)});
    // A failed open is still closed, since the receiver may have taken the session. If that close
    // fails too, its error is returned instead of the open's.
    if (const Status closed = close(relay); !closed) return closed;
    return opened;
}

Status Swarm2Link::close(const Relay& relay) {
    isOpen_ = false;
    // Both flags are copied before being reset, as they describe the ending session and must not
    // leak into the next one.
    const bool listens = canListen() && heard_;
    const bool needsRate = lowered_;
    heard_ = false;
    lowered_ = false;
    for (int attempt = 0; attempt < relay.closings; ++attempt) {
        Status closed = ok();
        if (listens) {
            closed = exchange_->listening([&](EventListener& listener) -> Status {
                if (const Status sent = post(Swarm2::Session::close()); !sent) return sent;
                // A session that saw a rate notice must see another one on closing; without it the
                // attempt counts as failed and is repeated.
                const auto rate = settled(listener, needsRate);
                if (!rate) return fail(rate.error());
                return ok();
            });
        } else {
            closed = post(Swarm2::Session::close());
        }
        if (closed) return ok();
        pause_(sendGap);
    }
    // The close is still owed: the next turn posts it again first, and the destructor does so if
    // no turn follows.
    closePending_ = true;
    return fail(PeripheralError::hostControlled);
}

Status Swarm2Link::within(bool hearing, const std::function<Status()>& body) {
    const Relay& relay = *path_.relay;
    // If this post fails the debt stays recorded, and the turn goes on regardless.
    if (closePending_ && post(Swarm2::Session::close())) closePending_ = false;
    // A new number makes the jobs of earlier turns stale, so they cannot close the session in use
    // now.
    const int turn = ++turn_;
    Status outcome = isOpen_ ? ok() : open(relay, hearing);
    if (outcome) outcome = body();
    // Scheduled after failures as well, so a failed body does not leave the session open. After a
    // failed open the job finds isOpen_ false and does nothing.
    scheduleClose(turn, relay.idle);
    return outcome;
}

void Swarm2Link::scheduleClose(int turn, Seconds after) {
    schedule_(after, [link = weak_from_this(), turn] {
        if (const auto owner = link.lock()) owner->deferredClose(turn);
    });
}

void Swarm2Link::deferredClose(int turn) {
    const std::lock_guard hold(lock_);
    // If turn 5 begins before the job of turn 4 runs, that job sees turn_ at 5 and leaves the
    // closing to turn 5's own job. A failed close is not lost, because close records it in
    // closePending_.
    if (isOpen_ && turn_ == turn && path_.relay) (void)close(*path_.relay);
}

Result<Bytes> Swarm2Link::read(Selector selector, int profile, std::optional<int> size) {
    const std::lock_guard hold(lock_);
    if (!path_.relay) return fetch(selector, profile, size);
    Bytes reply;
    // within passes on only a Status, so the body hands its bytes out through the captured reply.
    const Status done = within(false, [&]() -> Status {
        auto got = fetch(selector, profile, size);
        if (!got) return fail(got.error());
        reply = std::move(*got);
        return ok();
    });
    if (!done) return fail(done.error());
    return reply;
}

Result<int> Swarm2Link::records(Selector selector, int profile) {
    const std::lock_guard hold(lock_);
    if (!path_.relay) return count(selector, profile);
    int found = 0;
    const Status done = within(false, [&]() -> Status {
        const auto got = count(selector, profile);
        if (!got) return fail(got.error());
        found = *got;
        return ok();
    });
    if (!done) return fail(done.error());
    return found;
}

Status Swarm2Link::sendConfirmed(const std::vector<Message>& messages) {
    for (const Message& message : messages) {
        if (const Status sent = post(message); !sent) return sent;
        // Pauses after the last message too, which separates it from the confirming read.
        pause_(sendGap);
    }
    // An empty list still performs this read. When a post fails, the messages already sent are not
    // undone.
    const auto proof = fetch(Selector::profile, 0, std::nullopt);
    return proof ? ok() : fail(proof.error());
}

Status Swarm2Link::send(const std::vector<Message>& messages) {
    auto orderOf = [](const Message& message) -> int {
        return message.bytes.size() < 2 ? -1 : message.bytes[1];
    };
    // All messages are checked before the first is sent, so one bad message means none go out.
    // Messages too short to hold an order code are refused, as are reads.
    for (const Message& message : messages)
        if (orderOf(message) < 0 || orderOf(message) == std::uint8_t(Order::read))
            return fail(PeripheralError::invalidValue);
    if (!path_.relay) {
        const std::lock_guard hold(lock_);
        return sendConfirmed(messages);
    }
    const bool confirmed = std::ranges::any_of(messages, [&](const Message& message) {
        return orderOf(message) == std::uint8_t(Order::rate) ||
               orderOf(message) == std::uint8_t(Order::profiles);
    });
    if (confirmed) {
        // A confirmed order must come alone, since heard waits for the acknowledgement of a single
        // order. It is called before lock_ is taken here because it takes the lock itself.
        if (messages.size() != 1) return fail(PeripheralError::invalidValue);
        return heard(messages.front());
    }
    const std::lock_guard hold(lock_);
    return within(false, [&] { return sendConfirmed(messages); });
}

Status Swarm2Link::heard(const Message& message) {
    if (message.bytes.size() < 2 || !swarm2Link::isOrderCode(message.bytes[1]))
        return fail(PeripheralError::invalidValue);
    if (!canListen()) return fail(PeripheralError::notSupported);
    const auto order = static_cast<Order>(message.bytes[1]);
    const std::lock_guard hold(lock_);
    auto body = [&]() -> Status {
        heard_ = true;
        const auto lowered = exchange_->listening([&](EventListener& listener) -> Result<bool> {
            if (const Status sent = post(message); !sent) return fail(sent.error());
            std::optional<int> lastRate;
            bool byReceiver = false;
            // Only the mouse's acknowledgement ends the wait. Rate notices and the receiver's own
            // acknowledgement passing by are remembered for the decisions below.
            const auto ack = listener.await(ackWait, [&](ByteView report) {
                if (const auto rate = Notice::rate(report)) lastRate = rate;
                if (Notice::ack(report, receiverSource, order)) byReceiver = true;
                return Notice::ack(report, mouseSource, order).has_value();
            });
            if (!ack) {
                if (ack.error() != PeripheralError::timeout) return fail(ack.error());
                // The receiver took the order but the mouse stayed quiet, so the timeout becomes
                // asleep.
                if (byReceiver) isSilent_ = true;
                return fail(isSilent_ ? PeripheralError::asleep : PeripheralError::timeout);
            }
            isSilent_ = false;
            if (const Status done = swarm2Link::acknowledged(*Notice::ack(*ack, mouseSource, order));
                !done)
                return fail(done.error());
            // Posts the session open again after the order, even when a session is already open,
            // and waits for it to settle.
            if (const Status sent = post(Swarm2::Session::open()); !sent)
                return fail(sent.error());
            // If the last rate heard during the wait was 8000, a further rate notice is required;
            // otherwise it is optional.
            const auto rate = settled(listener, lastRate == highestRate);
            if (!rate) return fail(rate.error());
            return rate->has_value();
        });
        if (!lowered) return fail(lowered.error());
        lowered_ = *lowered;
        const auto proof = fetch(Selector::profile, 0, std::nullopt);
        return proof ? ok() : fail(proof.error());
    };
    if (path_.relay) return within(true, body);
    return body();
}

Status Swarm2Link::release() {
    const std::lock_guard hold(lock_);
    if (!isOpen_ || !path_.relay) return ok();
    // Makes the pending deferred close stale, so it cannot act on a session opened later.
    ++turn_;
    return close(*path_.relay);
}

}  // namespace cobaltine::turtlebeach
