/*
 * Cuts requests out of a byte stream, each a four-byte header (block, function, operation, payload
 * length) plus payload, and answers them from a stored State. received() drives it under the lock:
 * it lets due host orders take effect, has answer() dispatch to readValue(), writeValue() or
 * order(), then shapes the reply by the knobs. The private helpers take no lock and count on
 * received() holding it. The public methods lock the same non-recursive mutex, so a helper must
 * not call one of them.
 */
#include "emulators/bose/BoseHeadsetEmulator.h"

#include <algorithm>
#include <utility>

namespace cobaltine {

namespace {

// Operation values of the wire.
constexpr std::uint8_t opGet = 1;
constexpr std::uint8_t opSetGet = 2;
constexpr std::uint8_t opStatus = 3;
constexpr std::uint8_t opError = 4;
constexpr std::uint8_t opStart = 5;
constexpr std::uint8_t opResult = 6;
constexpr std::uint8_t opProcessing = 7;

// Error codes: the function is absent; the request is not acceptable.
constexpr std::uint8_t codeAbsent = 4;
constexpr std::uint8_t codeInvalid = 5;

Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Whether bit `value` of a big-endian mask of any length is set.
bool offeredIn(const Bytes& mask, unsigned value) {
    // A value beyond the mask counts as not offered, which also keeps the index below from
    // wrapping. For the mask 00 00 00 07, value 2 looks at the last byte and finds 7 >> 2 = 1, so
    // it is set; value 3 finds 0.
    if (value / 8 >= mask.size()) return false;
    return ((mask[mask.size() - 1 - value / 8] >> (value % 8)) & 1U) != 0;
}

}  // namespace

BoseHeadsetEmulator::BoseHeadsetEmulator(State state, std::shared_ptr<const MonotonicClock> clock)
    : clock_(std::move(clock)), state_(std::move(state)) {}

std::vector<Bytes> BoseHeadsetEmulator::received(ByteView bytes) {
    std::lock_guard guard(lock_);
    // Without power the bytes are dropped, not kept for later.
    if (!isPowered_) return {};
    inbox_.insert(inbox_.end(), bytes.begin(), bytes.end());
    std::vector<Bytes> out;
    // The size test comes first because inbox_[3], the payload length, exists only once the header
    // is whole. A request with length 1 needs 5 bytes; a shorter remainder waits in inbox_ for the
    // next call.
    while (inbox_.size() >= 4 && inbox_.size() >= 4U + inbox_[3]) {
        const auto end = inbox_.begin() + 4 + inbox_[3];
        Bytes request(inbox_.begin(), end);
        inbox_.erase(inbox_.begin(), end);
        // Recorded before it is answered, so requests() also lists requests that got no reply and
        // the one that cut the power.
        requests_.push_back(request);
        // Host orders whose time has come must change the list before this request reads it.
        applyDue();
        Bytes answered = answer(request);
        // The write in this request cut the power: requests still buffered are lost, but answers
        // already collected for earlier ones are returned.
        if (!isPowered_) {
            inbox_.clear();
            break;
        }
        // Only the reply is withheld; answer() has already changed the state. previous_ is left
        // alone too, so it holds the last answer that was really sent.
        if (isSilent_ || answered.empty() || (silentWrites_ && request[2] == opSetGet)) continue;
        // The extra packet is a battery status whose value differs from the stored level, so
        // taking it for the real one shows.
        if (unrelatedFirst_)
            out.push_back({0x02, 0x02, opStatus, 0x01,
                           state_.battery == 0x33 ? std::uint8_t{0x34} : std::uint8_t{0x33}});
        // Has to run before previous_ is overwritten. For requests A and B the output is A's
        // answer, then A's answer again followed by B's.
        if (late_ && !previous_.empty()) out.push_back(previous_);
        previous_ = answered;
        // The header goes out first and the payload second; a reply without payload has nothing to
        // split and stays whole.
        if (split_ && answered.size() > 4) {
            out.emplace_back(answered.begin(), answered.begin() + 4);
            out.emplace_back(answered.begin() + 4, answered.end());
        } else {
            out.push_back(std::move(answered));
        }
    }
    return out;
}

Bytes BoseHeadsetEmulator::reply(std::uint8_t block, std::uint8_t function, std::uint8_t operation,
                                 const Bytes& payload) const {
    // A set reply operation replaces the one given for errors as well. The length field is one
    // byte, so a 300-byte payload is cut to 255, and the copy below uses that same length to keep
    // header and body in agreement.
    Bytes out{block, function, replyOperation_.value_or(operation),
              static_cast<std::uint8_t>(std::min<std::size_t>(payload.size(), 255))};
    out.insert(out.end(), payload.begin(), payload.begin() + out[3]);
    return out;
}

Bytes BoseHeadsetEmulator::answer(const Bytes& request) {
    const std::uint8_t block = request[0];
    const std::uint8_t function = request[1];
    const std::uint8_t operation = request[2];
    const Bytes payload(request.begin() + 4, request.end());
    // The high bits of a request's operation byte are always 0; a headset ignores anything else.
    if (operation > 0x0F) return {};
    // Checked ahead of the dispatch, so a function with a set error neither stores a write nor
    // queues an order.
    if (const auto error = errors_.find({block, function}); error != errors_.end())
        return reply(block, function, opError, error->second);
    bool known = false;
    if (operation == opGet) {
        Bytes value = readValue(block, function, payload, known);
        // A set reply stands in only for a function that exists, and is sent as it is, even when
        // empty.
        if (const auto other = replies_.find({block, function}); known && other != replies_.end())
            return reply(block, function, opStatus, other->second);
        if (!known) return reply(block, function, opError, {codeAbsent});
        if (value.empty() && !(block == 4 && function == 4))
            return reply(block, function, opError, {codeInvalid});
        return reply(block, function, opStatus, value);
    }
    if (operation == opSetGet) {
        // The answer to a write is a read-back, so it shows what was stored, not what was asked
        // for. With values clamped to 1, writing noise 2 stores 1 and answers 01 06 03 02 01 0F
        // under the default mask.
        const auto code = writeValue(block, function, payload);
        if (code) return reply(block, function, opError, {*code});
        // writeValue() reports no error when the power goes, so the cut has to be noticed here.
        if (!isPowered_) return {};
        Bytes value = readValue(block, function, {}, known);
        if (const auto other = replies_.find({block, function}); other != replies_.end())
            value = other->second;
        return reply(block, function, opStatus, value);
    }
    if (operation == opStart) {
        if (block != 4 || function < 1 || function > 3)
            return reply(block, function, opError, {codeAbsent});
        if (const auto code = order(function, payload))
            return reply(block, function, opError, {*code});
        // Sent once the order is accepted, whether or not it has taken effect yet.
        return reply(block, function, answersProcessing_ ? opProcessing : opResult, {});
    }
    // Any other operator in a request is not acceptable.
    (void)readValue(block, function, {}, known);
    // The read above serves only to learn whether the function exists; its value is discarded.
    return reply(block, function, opError, {known ? codeInvalid : codeAbsent});
}

Bytes BoseHeadsetEmulator::readValue(std::uint8_t block, std::uint8_t function,
                                     const Bytes& payload, bool& known) {
    // Refused reads and absent functions both return empty bytes; known tells them apart, and
    // answer() picks the error code by it.
    known = true;
    const State& s = state_;
    // Only the host lookup carries a payload with a read.
    const bool lookup = block == 4 && function == 5;
    if (!lookup && !payload.empty()) return {};
    // Block and function form one key: block 4, function 5 is 0x0405.
    switch ((block << 8) | function) {
        case 0x0001:
            return textBytes(s.version);
        case 0x0003:
            // High byte first: 0x4020 is sent as 40 20.
            return {static_cast<std::uint8_t>(s.product >> 8),
                    static_cast<std::uint8_t>(s.product)};
        case 0x0005:
            return textBytes(s.firmware);
        case 0x0202:
            return {s.battery};
        case 0x0102: {
            // A read has a zero byte ahead of the name, while a write carries the name alone.
            Bytes out{0x00};
            out.insert(out.end(), s.name.begin(), s.name.end());
            return out;
        }
        case 0x0103: {
            Bytes out{s.prompts};
            out.insert(out.end(), s.languages.begin(), s.languages.end());
            return out;
        }
        case 0x0104:
            return {s.autoOff};
        case 0x0106:
            return {s.noise, s.noiseMask};
        // A write sends back the same leading bytes, the id and then the new action, without the
        // offered codes.
        case 0x0109: {
            Bytes out = s.buttonID;
            out.push_back(s.buttonAction);
            out.insert(out.end(), s.buttonCodes.begin(), s.buttonCodes.end());
            return out;
        }
        case 0x010B:
            return {s.sidetoneLead, s.sidetone, s.sidetoneMask};
        case 0x0404: {
            Bytes out{0x00};
            for (const auto& h : s.hosts)
                out.insert(out.end(), h.address.begin(), h.address.end());
            return out;
        }
        case 0x0405: {
            // An address of the wrong length or of no listed host gives an empty value, which
            // answer() turns into codeInvalid.
            const PairedHost* h = payload.size() == 6 ? host(payload) : nullptr;
            if (!h) return {};
            Bytes out = h->address;
            out.insert(out.end(), {h->status, 0x00, 0x00});
            out.insert(out.end(), h->name.begin(), h->name.end());
            return out;
        }
        default:
            known = false;
            return {};
    }
}

// Applies to auto-off, noise and sidetone, after the request was checked; the name, prompts and
// button action are stored as sent.
std::uint8_t BoseHeadsetEmulator::stored(std::uint8_t value) const {
    return clampsTo_ ? std::min(value, *clampsTo_) : value;
}

// Each case checks the payload before calling powered(), so a refused write does not count towards
// the power cut. powered() stands left of ignoresWrites_ so that ignored writes do count. An empty
// result means the request was accepted, not that it was stored.
std::optional<std::uint8_t> BoseHeadsetEmulator::writeValue(std::uint8_t block,
                                                            std::uint8_t function,
                                                            const Bytes& payload) {
    if (block != 1) return codeAbsent;
    State& s = state_;
    switch (function) {
        case 0x02:
            if (payload.empty() || payload.size() > 31) return codeInvalid;
            if (powered() && !ignoresWrites_) s.name.assign(payload.begin(), payload.end());
            return std::nullopt;
        case 0x03: {
            if (payload.size() != 1) return codeInvalid;
            // The low five bits are the language number. With the default mask 0x21 passes as
            // language 1, while 0x23 asks for language 3 and is refused.
            if (!offeredIn(s.languages, payload[0] & 0x1F)) return codeInvalid;
            if (powered() && !ignoresWrites_) s.prompts = payload[0];
            return std::nullopt;
        }
        case 0x04:
            if (payload.size() != 1) return codeInvalid;
            if (powered() && !ignoresWrites_) s.autoOff = stored(payload[0]);
            return std::nullopt;
        case 0x06:
            // The default mask 0x0F offers values 0 to 3.
            if (payload.size() != 1 || !offeredIn({s.noiseMask}, payload[0])) return codeInvalid;
            if (powered() && !ignoresWrites_) s.noise = stored(payload[0]);
            return std::nullopt;
        // The default codes byte 0x06 has bits 1 and 2 set, so actions 1 and 2 are taken and 0 is
        // refused.
        case 0x09:
            // Only an offered action code is taken, for the button's own id.
            if (payload.size() != 3 || payload[0] != s.buttonID[0] ||
                payload[1] != s.buttonID[1] || !offeredIn(s.buttonCodes, payload[2]))
                return codeInvalid;
            if (powered() && !ignoresWrites_) s.buttonAction = payload[2];
            return std::nullopt;
        case 0x0B:
            // Byte 0 must come back as the headset gave it.
            if (payload.size() != 2 || payload[0] != s.sidetoneLead ||
                !offeredIn({s.sidetoneMask}, payload[1]))
                return codeInvalid;
            if (powered() && !ignoresWrites_) s.sidetone = stored(payload[1]);
            return std::nullopt;
        default:
            return codeAbsent;
    }
}

std::optional<std::uint8_t> BoseHeadsetEmulator::order(std::uint8_t function,
                                                       const Bytes& payload) {
    Bytes address;
    if (function == 1) {
        // A connect order has a zero byte before the address; the other two orders carry the six
        // address bytes alone.
        if (payload.size() != 7 || payload[0] != 0x00) return codeInvalid;
        address.assign(payload.begin() + 1, payload.end());
    } else if (function == 2 || function == 3) {
        if (payload.size() != 6) return codeInvalid;
        address = payload;
    } else {
        return codeAbsent;
    }
    // The host must be listed now; applyDue() looks it up again, as an earlier order may have
    // removed it by then.
    if (!host(address)) return codeInvalid;
    if (ordersTakeEffect_)
        pending_.push_back(
            {clock_->now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(orderDelay_),
             function, address});
    // With no delay the order is already due, so the host list has changed before the reply goes
    // out.
    applyDue();
    return std::nullopt;
}

// No timer runs this: it is called for each request and each accepted order. A due order therefore
// stays invisible in state() until the next request arrives.
void BoseHeadsetEmulator::applyDue() {
    const auto now = clock_->now();
    auto& hosts = state_.hosts;
    // The predicate carries out a due order and returns true to drop it from the queue; one whose
    // host is gone is dropped without effect.
    std::erase_if(pending_, [&](const Pending& p) {
        if (p.due > now) return false;
        if (PairedHost* h = host(p.address)) {
            // Connecting raises 0 to 1 and leaves a host at 1 or 3 as it is.
            if (p.order == 1) h->status = h->status == 0 ? 1 : h->status;
            if (p.order == 2) h->status = 0;
            // Erasing from hosts invalidates h, so nothing may use it after this.
            if (p.order == 3)
                std::erase_if(hosts,
                              [&](const PairedHost& each) { return each.address == p.address; });
        }
        return true;
    });
}

// The pointer leads into state_.hosts and holds only until that list changes. An address of
// another length matches no host.
BoseHeadsetEmulator::PairedHost* BoseHeadsetEmulator::host(ByteView address) {
    for (auto& h : state_.hosts)
        if (std::ranges::equal(h.address, address)) return &h;
    return nullptr;
}

// With a limit of 2 the first two writes pass and the third turns the power off; a limit of 0 cuts
// at the first write.
bool BoseHeadsetEmulator::powered() {
    if (powerCutAfter_ && writesStored_ >= *powerCutAfter_) {
        isPowered_ = false;
        return false;
    }
    ++writesStored_;
    return true;
}

bool BoseHeadsetEmulator::isPowered() const {
    std::lock_guard g(lock_);
    return isPowered_;
}

// Counting starts afresh from this call. It does not bring back power that is already gone;
// powerCycle() does.
void BoseHeadsetEmulator::setPowerCutAfter(std::optional<int> writes) {
    std::lock_guard g(lock_);
    powerCutAfter_ = writes;
    writesStored_ = 0;
}

// A half-received request, the previous answer and host orders still waiting are lost. The state,
// the request log and the other knobs survive.
void BoseHeadsetEmulator::powerCycle() {
    std::lock_guard g(lock_);
    isPowered_ = true;
    powerCutAfter_.reset();
    writesStored_ = 0;
    inbox_.clear();
    previous_.clear();
    pending_.clear();
}

// The bytes also replace the read-back that answers a write, though the write itself is still
// stored. An empty payload is a valid reply; only nullopt returns to the state.
void BoseHeadsetEmulator::setReply(std::uint8_t block, std::uint8_t function,
                                   std::optional<Bytes> payload) {
    std::lock_guard g(lock_);
    if (payload)
        replies_[{block, function}] = std::move(*payload);
    else
        replies_.erase({block, function});
}

void BoseHeadsetEmulator::setSilent(bool isSilent) {
    std::lock_guard g(lock_);
    isSilent_ = isSilent;
}
// Shares its table with setErrorPayload(): the later call for a function wins, and nullopt here
// clears either kind.
void BoseHeadsetEmulator::setError(std::uint8_t block, std::uint8_t function,
                                   std::optional<std::uint8_t> code) {
    std::lock_guard g(lock_);
    if (code)
        errors_[{block, function}] = Bytes{*code};
    else
        errors_.erase({block, function});
}
void BoseHeadsetEmulator::setSilentWrites(bool isSilent) {
    std::lock_guard g(lock_);
    silentWrites_ = isSilent;
}
void BoseHeadsetEmulator::setErrorPayload(std::uint8_t block, std::uint8_t function,
                                          Bytes payload) {
    std::lock_guard g(lock_);
    errors_[{block, function}] = std::move(payload);
}
void BoseHeadsetEmulator::setReplyOperation(std::optional<std::uint8_t> operation) {
    std::lock_guard g(lock_);
    replyOperation_ = operation;
}
void BoseHeadsetEmulator::setSplitReplies(bool split) {
    std::lock_guard g(lock_);
    split_ = split;
}
void BoseHeadsetEmulator::setUnrelatedFirst(bool unrelated) {
    std::lock_guard g(lock_);
    unrelatedFirst_ = unrelated;
}
void BoseHeadsetEmulator::setLateReplies(bool late) {
    std::lock_guard g(lock_);
    late_ = late;
}
void BoseHeadsetEmulator::setIgnoresWrites(bool ignores) {
    std::lock_guard g(lock_);
    ignoresWrites_ = ignores;
}
void BoseHeadsetEmulator::setClampsTo(std::optional<std::uint8_t> most) {
    std::lock_guard g(lock_);
    clampsTo_ = most;
}
// The delay is added when an order is queued, so a change leaves the due times of waiting orders
// as they were.
void BoseHeadsetEmulator::setHostOrderEffect(bool hasEffect, Seconds delay) {
    std::lock_guard g(lock_);
    ordersTakeEffect_ = hasEffect;
    orderDelay_ = delay;
}
void BoseHeadsetEmulator::setAnswersProcessing(bool processing) {
    std::lock_guard g(lock_);
    answersProcessing_ = processing;
}

BoseHeadsetEmulator::State BoseHeadsetEmulator::state() const {
    std::lock_guard g(lock_);
    return state_;
}

// The log is never cleared, so it spans power cycles.
std::vector<Bytes> BoseHeadsetEmulator::requests() const {
    std::lock_guard g(lock_);
    return requests_;
}

}  // namespace cobaltine
