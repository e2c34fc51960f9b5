/*
 * Turns block reads and writes into framed reports and polls for their answers. A read looks in
 * the pass cache first and falls back to a fetch; fetches and writes hand their steps to a
 * transaction, which adds the open and close where the path needs them. Those steps go through one
 * send routine, which posts a request and polls until the caller's test accepts an answer. The
 * fetch and write entry points take the transaction lock, and the private steps below them rely on
 * it being held. An epoch number, raised around each write, keeps bytes fetched meanwhile out of
 * the cache.
 */
#include "turtle_beach_device/BurstAirLink.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "peripherals/EnumNames.h"

namespace cobaltine::turtlebeach {

using BurstAir::Block;
using BurstAir::Command;

namespace {

// The bytes of a read header its reading notes are kept under.
constexpr std::size_t burstAirNoteKeyLength = 9;
// The size of a header answer: the header's first bytes, its sum, then the chunk size.
constexpr std::size_t burstAirHeaderAnswerLength = 11;

// The length is compared first because taking more bytes than the payload has is undefined; a
// short payload simply does not match.
bool burstAirStartsWith(ByteView payload, std::span<const std::uint8_t> prefix) {
    return payload.size() >= prefix.size() &&
           std::ranges::equal(payload.first(prefix.size()), prefix);
}

// The chunk size a header answer gives; none outside 1 to 57.
std::optional<std::size_t> burstAirChunkSize(ByteView headerAnswer) {
    // Needs at least 11 bytes. Both callers pass only answers whose acceptance test has checked
    // that length.
    const std::uint8_t size = headerAnswer[10];
    // Zero must not get through: commitTransaction divides by this size.
    if (size < 1 || size > BurstAir::largestChunk) return std::nullopt;
    return size;
}

}  // namespace

BurstAirLink::Pause BurstAirLink::sleeping() {
    return [](Seconds span) { std::this_thread::sleep_for(span); };
}

BurstAirLink::BurstAirLink(std::optional<Path> path, std::shared_ptr<FeatureExchange> exchange,
                           ReadingNotes& readings, Pause pause,
                           std::shared_ptr<const MonotonicClock> clock)
    : path_(path),
      exchange_(std::move(exchange)),
      readings_(readings),
      pause_(std::move(pause)),
      clock_(std::move(clock)) {}

void BurstAirLink::beginPass() {
    std::lock_guard guard(memory_);
    ++passes_;
}

void BurstAirLink::endPass() {
    std::lock_guard guard(memory_);
    // An unbalanced end never drives the count below zero.
    if (passes_ > 0) --passes_;
    // Passes may overlap, so the cache lives until the count is back at zero.
    if (passes_ == 0) kept_.clear();
}

void BurstAirLink::invalidate() {
    bump();
}

// Emptying the cache is not enough by itself: a fetch already under way could put old bytes back
// afterwards. The raised epoch lets keep() recognise and drop them.
void BurstAirLink::bump() {
    std::lock_guard guard(memory_);
    ++epoch_;
    kept_.clear();
}

// Bytes and epoch are taken under one lock. The caller passes the epoch back to keep() after its
// fetch.
std::pair<std::optional<Bytes>, int> BurstAirLink::known(const Place& place) const {
    std::lock_guard guard(memory_);
    if (passes_ > 0)
        if (const auto found = kept_.find(place); found != kept_.end())
            return {found->second, epoch_};
    return {std::nullopt, epoch_};
}

void BurstAirLink::keep(Bytes bytes, const Place& place, int epoch) {
    std::lock_guard guard(memory_);
    // If a fetch starts at epoch 4 and a write raises it to 5, the fetched bytes still go to the
    // caller but are not cached.
    if (passes_ > 0 && epoch == epoch_) kept_.insert_or_assign(place, std::move(bytes));
}

bool BurstAirLink::isPresent() const {
    std::lock_guard guard(memory_);
    return isPresent_;
}

std::optional<MonotonicClock::TimePoint> BurstAirLink::presentAt() const {
    std::lock_guard guard(memory_);
    return presentAt_;
}

Result<Bytes> BurstAirLink::read(Block block, std::uint8_t profile, std::uint8_t sub) {
    const Place place{block, profile, sub};
    auto [bytes, epoch] = known(place);
    if (bytes) return std::move(*bytes);
    // memory_ is not held here, so two threads that both miss will both fetch. A failed fetch
    // leaves nothing in the cache.
    auto fetched = fetch(block, profile, sub);
    if (fetched) keep(*fetched, place, epoch);
    return fetched;
}

Status BurstAirLink::post(const Path& path, Command command, ByteView payload) {
    std::optional<Bytes> packet;
    if (path.isLowEnergy) {
        // Over Bluetooth LE only transfers have a packet; open or close would end as an invalid
        // value. transaction() never sends them there, because that path's target is 0.
        if (command == Command::transfer) packet = BurstAir::LowEnergy::packet(payload);
    } else {
        packet = BurstAir::packet(command, payload, path.target);
    }
    if (!packet) return fail(PeripheralError::invalidValue);
    return exchange_->send(*packet);
}

// Posts once, then polls. The pauses alone add up to 6 x 0.05 = 0.3 s by cable, 0.5 s by receiver
// and 0.3 s over Bluetooth LE before it gives up.
Result<Bytes> BurstAirLink::send(const Path& path, Command command, ByteView payload,
                                 const Accepts& accepts) {
    if (auto posted = post(path, command, payload); !posted) return fail(posted.error());
    if (path.attempts == 0) return fail(PeripheralError::timeout);
    const std::uint8_t id = path.isLowEnergy ? BurstAir::LowEnergy::reportID : BurstAir::reportID;
    bool isAsleep = false;
    bool isBusy = false;
    for (int attempt = 1; attempt <= path.attempts; ++attempt) {
        pause_(path.wait);
        auto report = exchange_->read(id);
        // A failed read ends the polling at once, whereas a report that is not a framed answer
        // only uses up one attempt.
        if (!report) return fail(report.error());
        if (command == Command::open) isAsleep = BurstAir::isOpenRefusal(*report);
        auto framed = path.isLowEnergy ? BurstAir::LowEnergy::answer(*report)
                                       : BurstAir::answer(*report, command);
        if (!framed) continue;
        // Kept even when the answer is refused or not accepted, so that fetch can note what the
        // mouse last said.
        last_ = *framed;
        if (burstAirStartsWith(*framed, BurstAir::refused)) {
            isBusy = true;
            continue;
        }
        if (accepts(*framed)) return std::move(*framed);
        // A framed answer to something else clears the busy mark, so busy is reported only when
        // the latest framed answer was a refusal.
        isBusy = false;
    }
    if (isAsleep) return fail(PeripheralError::asleep);
    return fail(isBusy ? PeripheralError::busy : PeripheralError::timeout);
}

// Runs the body between open and close, or bare when the target is 0, as by cable and Bluetooth
// LE. The caller must hold lock_, or another exchange could fall inside the bracket.
Status BurstAirLink::transaction(const std::function<Status(const Path&)>& body) {
    if (!path_) return fail(PeripheralError::notSupported);
    const Path& path = *path_;
    if (path.target == 0) return body(path);
    const auto any = [](ByteView) { return true; };
    if (auto opened = send(path, Command::open, {}, any); !opened) return fail(opened.error());
    const Status done = body(path);
    // Sent even when the body failed, so the bracket is not left open.
    const auto closed = send(path, Command::close, {}, any);
    if (done && closed) return ok();
    // One more close, whatever it gives; the first failure is the one reported.
    (void)send(path, Command::close, {}, any);
    return fail(done ? closed.error() : done.error());
}

Bytes BurstAirLink::chunkAsk(bool isLowEnergy, std::uint8_t code) {
    // Over Bluetooth LE the request is the code alone; otherwise it is padded with zeros to 1 + 57
    // = 58 bytes.
    Bytes ask(isLowEnergy ? 1 : 1 + BurstAir::largestChunk, 0x00);
    ask[0] = code;
    return ask;
}

Result<Bytes> BurstAirLink::fetch(Block block, std::uint8_t profile, std::uint8_t sub) {
    const Bytes header = BurstAir::readHeader(block, profile, sub);
    // These bytes serve twice: the answer must repeat them to be accepted, and they identify the
    // block in the reading notes.
    const Bytes key(header.begin(), header.begin() + burstAirNoteKeyLength);
    Bytes gathered;
    const auto body = [&](const Path& path) -> Status {
        const auto answered = send(path, Command::transfer, header, [&](ByteView payload) {
            return payload.size() >= burstAirHeaderAnswerLength &&
                   std::ranges::equal(payload.first(burstAirNoteKeyLength), ByteView(key));
        });
        if (!answered) return fail(answered.error());
        const auto chunk = burstAirChunkSize(*answered);
        if (!chunk) return fail(PeripheralError::invalidResponse);
        const std::size_t expected = BurstAir::readSize(block);
        // A 64-byte block with a chunk size of 57 takes two requests, for 57 and then 7 bytes.
        // With a chunk size of 7, eight chunks bring only 56 bytes and the read fails below.
        for (int i = 1; i <= chunkLimit && gathered.size() < expected; ++i) {
            const auto code = static_cast<std::uint8_t>(BurstAir::chunkBase + i);
            const auto part =
                send(path, Command::transfer, chunkAsk(path.isLowEnergy, code),
                     [code](ByteView payload) { return !payload.empty() && payload[0] == code; });
            if (!part) return fail(part.error());
            // The first byte of a part is its code, so one is subtracted; the acceptance test
            // rules out an empty part, which would wrap around. The middle term stops a last chunk
            // from running past the block.
            const std::size_t taken =
                std::min({*chunk, expected - gathered.size(), part->size() - 1});
            gathered.insert(gathered.end(), part->begin() + 1,
                            part->begin() + 1 + static_cast<std::ptrdiff_t>(taken));
        }
        // Byte 9 of the header answer is the sum of the whole block, checked once all chunks are
        // in.
        if (gathered.size() != expected || BurstAir::sum(gathered) != (*answered)[9])
            return fail(PeripheralError::invalidResponse);
        return ok();
    };
    std::lock_guard guard(lock_);
    const Status done = transaction(body);
    if (done) {
        readings_.clear(key);
        return gathered;
    }
    const PeripheralError error = done.error();
    // Timeouts and a sleeping mouse are not noted and leave earlier notes in place. last_ is used
    // while lock_ is still held, since the next transaction overwrites it.
    if (error == PeripheralError::invalidResponse || error == PeripheralError::busy ||
        error == PeripheralError::failure)
        readings_.note(key, std::string(toText(error)), last_);
    return fail(error);
}

Status BurstAirLink::commitTransaction(const Path& path, Block block, std::uint8_t profile,
                                       std::uint8_t sub, ByteView data) {
    const auto header = BurstAir::writeHeader(block, profile, sub, data);
    if (!header) return fail(PeripheralError::invalidValue);
    // Over Bluetooth LE the answer need not repeat the data's sum.
    const std::size_t echoed = path.isLowEnergy ? 9 : 10;
    const auto answered = send(path, Command::transfer, *header, [&](ByteView payload) {
        return payload.size() >= burstAirHeaderAnswerLength &&
               std::ranges::equal(payload.first(echoed), ByteView(*header).first(echoed));
    });
    if (!answered) return fail(answered.error());
    const auto chunk = burstAirChunkSize(*answered);
    if (!chunk) return fail(PeripheralError::invalidResponse);
    // Chunk codes run 0x81 to 0x88: a ninth chunk would be coded 0x89, past them, and the
    // sixty-fourth 0xC0, the commit request, so the mouse could commit a block sent in part.
    // Refuse before any chunk.
    const std::size_t chunks = (data.size() + *chunk - 1) / *chunk;
    // The count is rounded up: 64 bytes at 57 give (64 + 56) / 57 = 2 chunks, while a chunk size
    // of 7 gives 10 and is refused.
    if (chunks > static_cast<std::size_t>(chunkLimit))
        return fail(PeripheralError::invalidResponse);
    for (std::size_t i = 0; i < chunks; ++i) {
        const auto code = static_cast<std::uint8_t>(BurstAir::chunkBase + i + 1);
        // For 64 bytes at 57, chunk 0x81 carries offsets 0 to 56 and chunk 0x82 the 7 bytes from
        // 57 on.
        const ByteView part = data.subspan(i * *chunk, std::min(*chunk, data.size() - i * *chunk));
        Bytes payload{code};
        payload.insert(payload.end(), part.begin(), part.end());
        if (path.isLowEnergy) {
            // No answer is polled for a chunk over Bluetooth LE.
            const auto packet = BurstAir::LowEnergy::packet(payload);
            if (!packet) return fail(PeripheralError::invalidValue);
            if (auto sent = exchange_->send(*packet); !sent) return fail(sent.error());
            pause_(path.wait);
            continue;
        }
        // An empty answer also counts as receipt of the chunk; one with another code leads to a
        // further poll.
        const auto sent = send(path, Command::transfer, payload, [code](ByteView answer) {
            return answer.empty() || answer[0] == code;
        });
        if (!sent) return fail(sent.error());
    }
    const Bytes commit{BurstAir::commit};
    Result<Bytes> answer = fail(PeripheralError::busy);
    for (int attempt = 1; attempt <= commitSends; ++attempt) {
        answer = send(path, Command::transfer, commit, [](ByteView payload) {
            return !payload.empty() && payload[0] == BurstAir::commit;
        });
        // Only busy repeats the commit; success or any other error leaves the loop.
        if (answer || answer.error() != PeripheralError::busy) break;
        if (attempt < commitSends) pause_(path.wait);
    }
    if (!answer) return fail(answer.error());
    // The answer carried the commit code but does not confirm the commit. write() takes this
    // failure as a reason to run the whole block again.
    if (!burstAirStartsWith(*answer, BurstAir::committed)) return fail(PeripheralError::failure);
    return ok();
}

Status BurstAirLink::write(Block block, std::uint8_t profile, std::uint8_t sub, ByteView data) {
    const auto size = BurstAir::writeSize(block);
    if (!size || data.size() != *size) return fail(PeripheralError::invalidValue);
    // Raised before and after the runs: the first empties the cache, the second drops anything
    // fetched while the write was going on. The second also follows a failed write, as the mouse
    // may have changed by then.
    bump();
    Status done = ok();
    for (int run = 1; run <= writeRuns; ++run) {
        {
            // Held for one run only, so other transactions can get in during the pause between
            // runs.
            std::lock_guard guard(lock_);
            done = transaction([&](const Path& path) {
                return commitTransaction(path, block, profile, sub, data);
            });
        }
        // Other errors end the loop at once. At worst there are five runs with four pauses of 0.2
        // s between them.
        if (done ||
            (done.error() != PeripheralError::busy && done.error() != PeripheralError::failure))
            break;
        if (run < writeRuns) pause_(rewritePause);
    }
    bump();
    return done;
}

Status BurstAirLink::setPresence(bool on) {
    if (path_ && path_->isLowEnergy) return ok();
    // Switching off is skipped unless it was switched on before; switching on again does write,
    // and renews the time.
    if (!on && !isPresent()) return ok();
    const Bytes value{on ? BurstAir::Presence::on : BurstAir::Presence::off};
    if (auto written = write(Block::presence, 0, 0, value); !written) return written;
    // Taken only after the write, which locks memory_ itself when it raises the epoch; holding it
    // earlier would deadlock.
    std::lock_guard guard(memory_);
    isPresent_ = on;
    presentAt_ = on ? std::optional(clock_->now()) : std::nullopt;
    return ok();
}

}  // namespace cobaltine::turtlebeach
