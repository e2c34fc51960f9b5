/*
 * Carries property reads and batches of changes to the device as framed reports. Most requests go
 * through attempt, which settles wiring, framing and session in that order before exchange makes
 * one round trip; the first two are found once and kept, while a session is dropped when a request
 * is refused. A device's refusal travels as an Outcome inside the Result, apart from a failed
 * exchange. The set hosted_ holds addresses where host mode may still be on: they go in before the
 * mode request and come out after a mode read, so a later settle can finish an interrupted
 * give-back.
 */
#include "corsair_device/BragiLink.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <thread>
#include <utility>

#include "peripherals/Require.h"

namespace cobaltine::corsair {

using Bragi::Change;
using Bragi::Framing;
using Bragi::Outcome;
using Bragi::Property;
using Bragi::Request;
using Bragi::Target;

namespace {

// The first bytes of a framed request, the key of its reading note.
constexpr std::size_t noteKeyLength = 12;

// Changes a sessions device takes without host mode.
bool writesWithoutHost(const Change& change) {
    switch (change.which()) {
        case Change::Case::savingSleep:
        case Change::Case::sleep:
        case Change::Case::liftOff:
        case Change::Case::brightness:
            return true;
        // Kinds not listed count as needing host mode, so a new kind of change takes the host path
        // until it is added above.
        default:
            return false;
    }
}

// The payload is the property id, low byte first, then the value: id 0x0102 goes out as 02 01. It
// is marked not repeatable because a write must not be sent twice on a refusal.
Request setRequest(const Change& change, Target target) {
    const std::uint16_t id = Bragi::rawValue(change.property());
    Bytes payload{static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
    const Bytes value = change.value();
    payload.insert(payload.end(), value.begin(), value.end());
    return Request{.target = target,
                   .order = Bragi::Order::set,
                   .payload = std::move(payload),
                   .repeatable = false};
}

// An answer may carry more bytes than the value that was written, so only the leading ones are
// compared. Data shorter than the prefix does not match, and an empty prefix matches everything.
bool beginsWith(const Bytes& data, const Bytes& prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

}  // namespace

// Members are initialised in the order the class declares them, so reports_ gets its copy of the
// clock before clock_ takes it by move. Declaring clock_ ahead of reports_ would hand the exchange
// a null pointer.
BragiLink::BragiLink(std::shared_ptr<ReportTransport> transport, int length, ReadingNotes& readings,
                     std::optional<bool> isDirect, std::shared_ptr<const MonotonicClock> clock,
                     Pause pause, Random random)
    : readings_(readings),
      reports_(std::move(transport), Bragi::format(length), clock),
      pause_(std::move(pause)),
      isDirect_(isDirect),
      clock_(std::move(clock)),
      random_(std::move(random)) {
    // The length comes from the catalogue's profile, never from the device.
    COBALTINE_REQUIRE(
        std::find(Bragi::lengths.begin(), Bragi::lengths.end(), length) != Bragi::lengths.end(),
        "a Bragi interface has reports of 64 or 512 bytes");
}

BragiLink::Pause BragiLink::sleeping() {
    return [](Seconds span) { std::this_thread::sleep_for(span); };
}

BragiLink::Random BragiLink::systemRandom() {
    return [] {
        std::uint32_t value = 0;
        for (;;) {
            const ssize_t got = ::getrandom(&value, sizeof value, 0);
            // A short count falls through both tests and the loop asks again for all four bytes.
            if (got == static_cast<ssize_t>(sizeof value)) return value;
            // A call interrupted by a signal is tried again; other errors leave the loop for the
            // fallback below.
            if (got < 0 && errno != EINTR) break;
        }
        // Without getrandom the nonce needs no secrecy, only to differ between openings.
        std::random_device device;
        return static_cast<std::uint32_t>(device());
    };
}

std::size_t BragiLink::length() const {
    return static_cast<std::size_t>(reports_.format().output());
}

// With 64-byte output reports this gives 64 - 2 - 1 = 61 bytes for the classic framing and 64 - 4
// - 1 = 59 for sessions.
std::size_t BragiLink::chunkSize(Framing framing) const {
    const std::size_t header = framing == Framing::classic ? 2 : 4;
    return length() - header - 1;
}

// Gives the key used in hosted_. While the wiring is unknown the target's own number stands in, so
// apply and runHosted call isWired before they insert, and later lookups then agree with the
// stored key.
std::uint8_t BragiLink::addressOf(Target target) const {
    if (isDirect_.value_or(false)) return 0;
    return static_cast<std::uint8_t>(target);
}

Result<Outcome> BragiLink::exchange(const Request& request, Framing framing, std::uint8_t session,
                                    std::uint8_t address) {
    const Bytes framed = request.framed(framing, session, address, length());
    std::optional<Outcome> outcome;
    // A report is taken as the answer once the request can read an outcome from it, success or
    // refusal; others are passed over. The outcome is kept outside the lambda, so it is set
    // whenever the exchange succeeds and may be dereferenced below.
    auto answer = reports_.request(framed, answerWait, [&](ByteView candidate) {
        outcome = framing == Framing::classic
                      ? request.classicOutcome(candidate, address)
                      : request.sessionsOutcome(candidate, address, session);
        return outcome.has_value();
    });
    // Without an answer there is nothing to note, so an earlier note for this request stays as it
    // was.
    if (!answer) return fail(answer.error());
    const Bytes key(framed.begin(), framed.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(noteKeyLength, framed.size())));
    // A success removes the note under this key and a refusal stores its label with the raw
    // answer. Framed requests that agree in their first 12 bytes share one note.
    if (*outcome) {
        readings_.clear(key);
    } else {
        readings_.note(key, outcome->error().label(), *answer);
    }
    return std::move(*outcome);
}

Result<std::uint8_t> BragiLink::opened(std::uint8_t address) {
    // Never zero: a random number up to 0xFFFFFFFE, plus one.
    const std::uint32_t nonce = random_() % 0xFFFFFFFFU + 1;
    Bytes payload{0x01};
    const Bytes nonceBytes = Bragi::bytes(nonce);
    payload.insert(payload.end(), nonceBytes.begin(), nonceBytes.end());
    const Request open{.target = Target::receiver,
                       .order = Bragi::Order::session,
                       .payload = payload,
                       .repeatable = false};
    // Session 0 is passed because none is open yet.
    auto outcome = exchange(open, Framing::sessions, 0, address);
    if (!outcome) return fail(outcome.error());
    // The session number is the fifth byte of the answer. Zero is turned down because it already
    // means "no session" here, both in the call above and for the classic framing.
    if (!*outcome || (*outcome)->size() < 5 || (**outcome)[4] == 0)
        return fail(PeripheralError::failure);
    return (**outcome)[4];
}

// Tries the sessions framing first and falls back to the classic one. The result holds for the
// whole link, not per address, and is stored only when proven, so after a failure the next call
// probes again.
Result<Framing> BragiLink::spoken(std::uint8_t address) {
    if (framing_) return *framing_;
    auto session = opened(address);
    if (session) {
        // The probe has opened a real session, so it is kept; session() then finds it instead of
        // opening a second one.
        sessions_[address] = *session;
        framing_ = Framing::sessions;
        return *framing_;
    }
    // Only silence hints at a device that does not know session requests. Another error says
    // nothing about the framing and is passed on.
    if (session.error() != PeripheralError::timeout) return fail(session.error());
    auto probe = exchange(Request::read(Property::mode, Target::receiver), Framing::classic, 0, 0);
    if (!probe) return fail(probe.error());
    // A refusal does not prove the classic framing either, so framing_ stays empty and the first
    // timeout is what the caller sees.
    if (!*probe) return fail(PeripheralError::timeout);
    framing_ = Framing::classic;
    return *framing_;
}

Result<std::uint8_t> BragiLink::session(std::uint8_t address) {
    auto framing = spoken(address);
    if (!framing) return fail(framing.error());
    // The classic framing has no sessions; 0 fills the argument that exchange expects.
    if (*framing == Framing::classic) return std::uint8_t{0};
    if (const auto found = sessions_.find(address); found != sessions_.end()) return found->second;
    auto fresh = opened(address);
    if (!fresh) return fail(fresh.error());
    sessions_[address] = *fresh;
    return *fresh;
}

// Works with exchange directly, not send or attempt, because attempt calls this method and would
// recurse without end. Everything is asked at address 0, which exists whether or not a receiver is
// in between.
Result<bool> BragiLink::isWired() {
    if (isDirect_) return *isDirect_;
    auto framing = spoken(0);
    if (!framing) return fail(framing.error());
    auto at = session(0);
    if (!at) return fail(at.error());
    auto links = exchange(Request::read(Property::links, Target::receiver), *framing, *at, 0);
    if (!links) return fail(links.error());
    // Reading the links property marks a receiver. A refusal means a wired peripheral if the
    // framing is classic or the property is unsupported; other refusals leave the question open.
    if (*links) {
        isDirect_ = false;
    } else if (*framing == Framing::classic ||
               links->error().kind == Bragi::Failure::Kind::unsupported) {
        isDirect_ = true;
    } else {
        // The deciding question is whether address 0 has a dpi value of its own: if so, it is the
        // peripheral itself. A plain refusal here settles nothing, so it fails without storing a
        // guess.
        auto dpi =
            exchange(Request::read(Property::dpi, Target::peripheral), Framing::sessions, *at, 0);
        if (!dpi) return fail(dpi.error());
        if (!*dpi && dpi->error().kind == Bragi::Failure::Kind::refused)
            return fail(PeripheralError::failure);
        isDirect_ = dpi->has_value();
    }
    return *isDirect_;
}

Result<Outcome> BragiLink::attempt(const Request& request) {
    auto wired = isWired();
    if (!wired) return fail(wired.error());
    const std::uint8_t address = *wired ? 0 : static_cast<std::uint8_t>(request.target);
    auto framing = spoken(address);
    if (!framing) return fail(framing.error());
    // A request the classic framing cannot carry is answered as unsupported without being sent.
    if (*framing == Framing::classic && !request.fitsClassic())
        return Outcome(std::unexpected(Bragi::Failure::unsupported()));
    auto at = session(address);
    if (!at) return fail(at.error());
    auto outcome = exchange(request, *framing, *at, address);
    if (!outcome) return outcome;
    if (*outcome || outcome->error().kind != Bragi::Failure::Kind::refused || !request.repeatable)
        return outcome;
    // The refusal may come from a session the device no longer knows. Erasing it makes session()
    // open a new one, or return 0 again on the classic framing. The second outcome stands, so
    // there is no endless retry.
    sessions_.erase(address);
    auto again = session(address);
    if (!again) return fail(again.error());
    return exchange(request, *framing, *again, address);
}

Result<Bytes> BragiLink::send(const Request& request) {
    auto outcome = attempt(request);
    if (!outcome) return fail(outcome.error());
    if (!*outcome) return fail(outcome->error().error());
    return std::move(**outcome);
}

Status BragiLink::settle(Target target) {
    if (!hosted_.contains(addressOf(target))) return ok();
    // The set only says that host mode may be held. The device's own mode decides whether anything
    // has to be written.
    return HostControl(*this, target).leaveIfHeld();
}

// Must not call settle, as number does: settle reaches this method through leaveIfHeld, and the
// two would call each other forever.
Result<std::uint64_t> BragiLink::modeOf(Target target) {
    auto data = send(Request::read(Property::mode, target));
    if (!data) return fail(data.error());
    return Bragi::number(*data, 1);
}

Result<std::optional<std::uint64_t>> BragiLink::number(Property property, Target from, int width) {
    if (auto settled = settle(from); !settled) return fail(settled.error());
    auto data = send(Request::read(property, from));
    if (!data) {
        if (data.error() == PeripheralError::notSupported) return std::optional<std::uint64_t>{};
        return fail(data.error());
    }
    return std::optional<std::uint64_t>{Bragi::number(*data, width)};
}

Status BragiLink::HostControl::leave() {
    const Request device = Request::mode(Bragi::Mode::device, target_);
    if (auto first = link_.send(device); !first) {
        link_.pause_(leaveRetryPause);
        // A second failure ends the attempt only if the device is unreachable. Otherwise the mode
        // read below decides, since the write may have worked although its answer was bad. Each
        // early return keeps the address in hosted_, so the next settle tries again.
        if (auto second = link_.send(device); !second && isUnreachable(second.error()))
            return fail(second.error());
    }
    auto mode = link_.modeOf(target_);
    if (!mode) return fail(mode.error());
    if (*mode != 1) return fail(PeripheralError::hostControlled);
    link_.hosted_.erase(link_.addressOf(target_));
    return ok();
}

Status BragiLink::HostControl::leaveIfHeld() {
    auto mode = link_.modeOf(target_);
    if (!mode) return fail(mode.error());
    if (*mode == 2) return leave();
    link_.hosted_.erase(link_.addressOf(target_));
    return ok();
}

Result<bool> BragiLink::HostControl::hasRestarted() {
    auto mode = link_.modeOf(target_);
    if (!mode) {
        if (isUnreachable(mode.error())) return true;
        return fail(mode.error());
    }
    return *mode != 2;
}

Result<bool> BragiLink::restarted(Target target, Progress progress) {
    // Answered or not, a rate change restarts some devices and not others: only the mode tells.
    if (progress == Progress::done) return false;
    return HostControl(*this, target).hasRestarted();
}

Status BragiLink::verifyRate(const std::vector<Change>& changes, Target target) {
    Status shown = verify(changes, target);
    // A device just back from its restart may not answer yet: once more after a pause.
    if (!shown && isUnreachable(shown.error())) {
        pause_(leaveRetryPause);
        shown = verify(changes, target);
    }
    // The change went out: whatever keeps a read from showing it leaves it unconfirmed.
    if (!shown && shown.error() != PeripheralError::hostControlled)
        return fail(PeripheralError::unverified);
    return shown;
}

// Without a progress value the device is taken as not restarted and host mode is left. If it did
// restart, leave is skipped and the address stays in hosted_ until the next settle reads the mode
// and drops it.
Status BragiLink::giveBack(Target target, std::optional<Progress> progress, Status operation) {
    Status left = ok();
    auto gone = progress ? restarted(target, *progress) : Result<bool>(false);
    if (!gone) {
        left = fail(gone.error());
    } else if (!*gone) {
        left = HostControl(*this, target).leave();
    }
    // A device still held outranks all else. After that the operation's own error wins: if the
    // write timed out and leaving failed in transport, the timeout is reported.
    if (!left && left.error() == PeripheralError::hostControlled) return left;
    if (operation && !left) return left;
    return operation;
}

Result<BragiLink::Progress> BragiLink::write(const std::vector<Change>& changes, Target target,
                                             Framing framing) {
    // The limit is checked before each change, not during one, so a change begun at 4.9 s still
    // runs to its end.
    const auto deadline = MonotonicClock::deadline(clock_->now(), batchDeadline);
    bool hasWritten = false;
    for (const Change& change : changes) {
        if (clock_->now() >= deadline)
            return fail(hasWritten ? PeripheralError::unverified : PeripheralError::timeout);
        const bool isRate = change.which() == Change::Case::pollingRate;
        const Request request = setRequest(change, target);
        // A polling rate goes to address 0 even behind a receiver. This reads isDirect_ as it
        // stands, so isWired must have succeeded beforehand, as it has in apply.
        const std::uint8_t address = isRate || isDirect_.value_or(false) ? 0 : 1;
        PeripheralError error = PeripheralError::failure;
        if (framing == Framing::classic && !request.fitsClassic()) {
            error = PeripheralError::notSupported;
        } else if (auto at = session(address); !at) {
            error = at.error();
        } else if (auto outcome = exchange(request, framing, *at, address); !outcome) {
            error = outcome.error();
        } else if (!*outcome) {
            error = (*outcome).error().error();
        } else {
            // A rate change ends the batch at once because the device may now be restarting.
            if (isRate) return Progress::rateSet;
            hasWritten = true;
            continue;
        }
        // Silence after a rate change can be the restart it causes, so it counts as progress and
        // the caller checks the mode and the rate.
        if (isRate && (error == PeripheralError::transport || error == PeripheralError::timeout))
            return Progress::rateUnanswered;
        // Once one change has been accepted the device is partly altered, so the specific error
        // gives way to unverified.
        return fail(hasWritten ? PeripheralError::unverified : error);
    }
    return Progress::done;
}

Status BragiLink::verify(const std::vector<Change>& changes, Target target) {
    for (const Change& change : changes) {
        // Costs no traffic while hosted_ lacks the address; otherwise host mode is given back
        // before the value is read.
        if (auto settled = settle(target); !settled) return settled;
        auto data = send(Request::read(change.property(), target));
        if (!data) return fail(data.error());
        if (!beginsWith(*data, change.value())) return fail(PeripheralError::unverified);
    }
    return ok();
}

// Unlike verify it does not call settle, which would give back the host mode that apply has just
// taken for the coming write.
Status BragiLink::holds(const std::vector<Change>& changes, Target target) {
    for (const Change& change : changes) {
        auto data = send(Request::read(change.property(), target));
        // A property the device does not report here was compared under host control before:
        // nothing more to tell.
        if (!data && data.error() == PeripheralError::notSupported) continue;
        if (!data) return fail(data.error());
        if (!beginsWith(*data, change.value())) return fail(PeripheralError::stale);
    }
    return ok();
}

Status BragiLink::apply(const std::vector<Change>& changes, Resending resending) {
    if (changes.empty()) return ok();
    const Target target = changes.front().target();
    // One batch goes to one target: a polling rate mixed with other changes is refused unsent.
    if (std::any_of(changes.begin(), changes.end(),
                    [&](const Change& change) { return change.target() != target; }))
        return fail(PeripheralError::invalidValue);
    // Runs before the mode check, so that host mode left over from this link is not mistaken for
    // another program's.
    if (auto settled = settle(target); !settled) return settled;
    auto mode = modeOf(target);
    if (!mode) return fail(mode.error());
    if (*mode != 1) return fail(PeripheralError::hostControlled);
    auto wired = isWired();
    if (!wired) return fail(wired.error());
    auto framing = spoken(*wired ? 0 : 1);
    if (!framing) return fail(framing.error());

    // One change outside the short list puts the whole batch under host mode: brightness alone
    // goes without it, brightness with an unlisted kind does not.
    const bool needsHost = *framing == Framing::classic ||
                           !std::all_of(changes.begin(), changes.end(), writesWithoutHost);
    const bool isResend = resending == Resending::yes;
    if (!needsHost) {
        if (isResend)
            if (const Status held = holds(changes, target); !held) return held;
        auto progress = write(changes, target, *framing);
        if (!progress) return fail(progress.error());
        return verify(changes, target);
    }

    // Recorded before the request is sent: if the answer is lost, the device may have switched all
    // the same, and the entry lets settle put it right.
    hosted_.insert(addressOf(target));
    std::optional<Progress> progress;
    Status operation = ok();
    // Each step runs only if the one before it succeeded, and a failure is kept rather than
    // returned, because host mode must be given back first. The progress stays empty unless the
    // write finished.
    if (auto held = send(Request::mode(Bragi::Mode::host, target)); !held) {
        operation = fail(held.error());
    } else if (Status kept = isResend ? holds(changes, target) : ok(); !kept) {
        operation = std::move(kept);
    } else if (auto written = write(changes, target, *framing); !written) {
        operation = fail(written.error());
    } else {
        progress = *written;
    }

    if (*framing == Framing::classic) {
        // The classic device is read back before host control is given back.
        for (const Change& change : changes) {
            if (!operation) break;
            // Reads with attempt and not verify, whose settle would end host mode before the
            // comparison.
            auto outcome = attempt(Request::read(change.property(), target));
            if (!outcome) {
                operation = fail(outcome.error());
            } else if (!*outcome) {
                operation = fail(outcome->error().error());
            } else if (!beginsWith(**outcome, change.value())) {
                operation = fail(PeripheralError::unverified);
            }
        }
        return giveBack(target, progress, operation);
    }

    if (progress && *progress != Progress::done) {
        auto gone = restarted(target, *progress);
        // When even the mode cannot be read, the rate may or may not have been set. The address
        // stays in hosted_ for the next settle.
        if (!gone) return fail(PeripheralError::unverified);
        if (*gone) {
            // The device restarted: its sessions are gone and it left host mode by itself.
            sessions_.clear();
        } else if (auto given = giveBack(target, std::nullopt, operation); !given) {
            // Still in host mode, it is given back before the rate is read, so that no other
            // program finds it held.
            return given.error() == PeripheralError::hostControlled
                       ? given
                       : fail(PeripheralError::unverified);
        }
        return verifyRate(changes, target);
    }
    // Here host mode ends before the read-back. A failed operation comes back out of giveBack as
    // its error, so verify runs only after a complete write.
    if (auto given = giveBack(target, std::nullopt, operation); !given) return given;
    return verify(changes, target);
}

// Returns false, without running the body, for a sessions device or one not in mode 1; neither
// counts as an error. Once host mode has been requested, giveBack runs whether the request or the
// body succeeded or not.
Result<bool> BragiLink::runHosted(const std::function<Status(Hosted&)>& body) {
    if (auto settled = settle(Target::peripheral); !settled) return fail(settled.error());
    auto wired = isWired();
    if (!wired) return fail(wired.error());
    auto framing = spoken(*wired ? 0 : 1);
    if (!framing) return fail(framing.error());
    if (*framing != Framing::classic) return false;
    auto mode = modeOf(Target::peripheral);
    if (!mode) return fail(mode.error());
    if (*mode != 1) return false;
    hosted_.insert(addressOf(Target::peripheral));
    Status operation = ok();
    if (auto held = send(Request::mode(Bragi::Mode::host, Target::peripheral)); !held) {
        operation = fail(held.error());
    } else {
        Hosted access(*this);
        operation = body(access);
    }
    if (auto given = giveBack(Target::peripheral, std::nullopt, operation); !given)
        return fail(given.error());
    return true;
}

// Goes through attempt because number would settle first and so drop the host mode the body runs
// under. Each kind of refusal reads as no value; only a failed exchange is an error.
Result<std::optional<Bytes>> BragiLink::Hosted::read(Property property) {
    auto outcome = link_.attempt(Request::read(property, Target::peripheral));
    if (!outcome) return fail(outcome.error());
    if (!*outcome) return std::optional<Bytes>{};
    return std::optional<Bytes>{std::move(**outcome)};
}

Result<Bytes> BragiLink::Hosted::contents(std::uint16_t file) {
    return link_.contents(file);
}

Status BragiLink::Hosted::replace(std::uint16_t file, ByteView bytes) {
    return link_.replace(file, bytes, false);
}

}  // namespace cobaltine::corsair
