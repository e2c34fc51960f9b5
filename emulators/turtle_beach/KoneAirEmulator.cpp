/*
 * Simulates a mouse that takes 64-byte requests and answers them from five profile slots held in
 * memory. write() builds the answer under lock_, passing from repliesLocked to answerLocked and on
 * to readAnswer or writeAnswer; only after the lock is released does send() give it to the sink,
 * or queue it for receive() when no sink is set. Requests depend on earlier ones: reads show the
 * selected profile, and block writes follow target_, which a sensor block sets and a select or
 * activate clears. Every valid write passes accepted(), which counts it and may cut the power,
 * before a slot changes.
 */
#include "emulators/turtle_beach/KoneAirEmulator.h"

#include <algorithm>
#include <utility>

namespace cobaltine::turtlebeach {

namespace {

namespace koneAirWire {

constexpr std::size_t reportLength = 64;
constexpr std::uint8_t readPrefix = 0x90;
constexpr std::uint8_t writePrefix = 0x10;
constexpr std::uint8_t doneMark = 0xAC;

// Read commands (after 0x90).
constexpr std::uint8_t infoCommand = 0x00;  // length 0: sync; length 4 with the token: info
constexpr std::uint8_t lightCommand = 0x01;
constexpr std::uint8_t functionsCommand = 0x02;
constexpr std::uint8_t entriesCommand = 0x04;
constexpr std::uint8_t shiftedCommand = 0x05;
constexpr std::uint8_t batteryCommand = 0x0A;
constexpr std::uint8_t tableCommand = 0x11;
constexpr std::uint8_t savingCommand = 0x72;
// Write commands (after 0x10).
constexpr std::uint8_t activateCommand = 0x03;
constexpr std::uint8_t entryCommand = 0x11;
constexpr std::uint8_t selectCommand = 0x13;
constexpr std::uint8_t blockCommand = 0x50;

// An info request carries these in bytes 4 to 7. Their count, 4, is also the length byte that
// tells an info request from a sync, since both use command 0x00.
constexpr std::array<std::uint8_t, 4> infoToken{0x18, 0x25, 0x51, 0x32};
// Block lengths by block id: sensor, light, functions, entries, shifted.
constexpr std::array<std::size_t, 5> blockLengths{20, 11, 28, 24, 24};
constexpr std::uint8_t sensorBlock = 0;
constexpr std::uint8_t automaticCode = 0x09;

// A status answer: 03 00 EC after the echoed bytes 0 and 1, then AC for done or 00 and the code.
Bytes statusReply(std::uint8_t first, std::uint8_t second, std::optional<std::uint8_t> refusal) {
    Bytes reply(reportLength, 0);
    reply[0] = first;
    reply[1] = second;
    reply[2] = 0x03;
    reply[3] = 0x00;
    reply[4] = 0xEC;
    // Bytes 5 and 6 exclude each other: a refusal leaves byte 5 at 0, so it can't be taken for the
    // done mark, and puts its code in byte 6.
    if (refusal) {
        reply[6] = *refusal;
    } else {
        reply[5] = doneMark;
    }
    return reply;
}

// A data answer: the echoed command, the data length 60, data from byte 4.
Bytes dataReply(std::uint8_t command, const Bytes& data) {
    Bytes reply(reportLength, 0);
    reply[0] = readPrefix;
    reply[1] = command;
    reply[2] = 0x3C;
    // Data over 60 bytes is cut and shorter data is followed by zeros, while byte 2 says 60 either
    // way. The 11-byte light block fills bytes 4 to 14 and leaves 15 to 63 zero.
    std::copy_n(data.begin(), std::min(data.size(), reportLength - 4), reply.begin() + 4);
    return reply;
}

// Whether every byte from `from` on is zero.
bool zerosFrom(const Bytes& request, std::size_t from) {
    // `from` may equal the size, which gives an empty range and true, but must not pass it.
    // writeAnswer checks its length byte first for that reason.
    return std::all_of(request.begin() + static_cast<std::ptrdiff_t>(from), request.end(),
                       [](std::uint8_t b) { return b == 0; });
}

// The factory record of profile `number`: fixed red light, five DPI stages of which the last is
// off, every button at its default.
std::array<Bytes, 5> factoryBlocks(int number) {
    Bytes sensor(20, 0);
    sensor[0] = static_cast<std::uint8_t>(number);
    sensor[3] = 1;  // stage 2 active
    const std::array<int, 5> dpis{400, 800, 1600, 3200, 0};
    for (std::size_t i = 0; i < dpis.size(); ++i) {
        // A DPI is stored as a count of 50s, low byte first: 3200 / 50 = 64 becomes 0x40, 0x00. A
        // count of 0 marks the stage as off, which pressDPIButton relies on.
        sensor[4 + 2 * i] = static_cast<std::uint8_t>(dpis[i] / 50 & 0xFF);
        sensor[5 + 2 * i] = static_cast<std::uint8_t>(dpis[i] / 50 >> 8);
    }
    sensor[14] = 0x07;
    sensor[17] = 5;     // idle after 5 minutes
    sensor[18] = 0x02;  // breathing while idle
    sensor[19] = 2;     // debounce 2 ms
    Bytes light{0x01, 0x00, 0x00, 80, 5, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00};
    Bytes functions(28, 0);
    std::fill_n(functions.begin(), 16, 0xFF);
    // The order is the block id, which readAnswer uses as a fixed index, and the sizes must match
    // blockLengths.
    return {sensor, light, functions, Bytes(24, 0), Bytes(24, 0)};
}

}  // namespace koneAirWire

}  // namespace

KoneAirEmulator::KoneAirEmulator() : KoneAirEmulator(Model{}) {}

// All five slots get factory blocks, but only the first model_.profiles get an entry whose byte 0
// is 1. The others can be selected, yet slot() shows just their entry and the activate command
// refuses them.
KoneAirEmulator::KoneAirEmulator(Model model) : model_(std::move(model)) {
    for (int n = 1; n <= slotCount; ++n) {
        Slot& slot = at(n);
        slot.blocks = koneAirWire::factoryBlocks(n);
        if (n <= model_.profiles) slot.entry = {0x01, static_cast<std::uint8_t>(n), 0, 0, 0};
    }
}

// Replaces the whole set, so a limit set by cutPowerAfter is lost. A powerCutAfter given here is
// compared with the running count writes_, not counted from now.
void KoneAirEmulator::setFaults(Faults faults) {
    std::lock_guard guard(lock_);
    faults_ = std::move(faults);
}

void KoneAirEmulator::cutPowerAfter(int writes) {
    std::lock_guard guard(lock_);
    // The limit is kept as a total. With 7 writes counted and 2 more allowed it becomes 9: two
    // writes are still accepted and the third finds the power gone.
    faults_.powerCutAfter = writes_ + writes;
}

void KoneAirEmulator::setElapse(std::function<void(Seconds)> elapse) {
    std::lock_guard guard(lock_);
    elapse_ = std::move(elapse);
}

void KoneAirEmulator::powerCycle() {
    std::lock_guard guard(lock_);
    isPowered_ = true;
    // The count restarts together with the removal of the cut limit, which was measured against
    // it. The other faults, the slots and the list of requests stay.
    writes_ = 0;
    faults_.powerCutAfter.reset();
    due_.clear();
    inbox_.clear();
    lastReply_.reset();
    saving_ = false;
    selected_ = active_;
    target_ = 0;
}

bool KoneAirEmulator::isPowered() const {
    std::lock_guard guard(lock_);
    return isPowered_;
}

Bytes KoneAirEmulator::slot(int number) const {
    std::lock_guard guard(lock_);
    const Slot& slot = at(number);
    Bytes contents(slot.entry.begin(), slot.entry.end());
    if (slot.entry[0] != 1) return contents;
    for (const Bytes& block : slot.blocks)
        contents.insert(contents.end(), block.begin(), block.end());
    return contents;
}

void KoneAirEmulator::setSlot(int number, const Bytes& contents) {
    std::lock_guard guard(lock_);
    Slot& slot = at(number);
    std::copy_n(contents.begin(), slot.entry.size(), slot.entry.begin());
    if (contents.size() != recordLength) return;
    // The blocks follow the 5-byte entry in id order: sensor at 5, light at 25, functions at 36,
    // entries at 64 and shifted at 88, ending at 112.
    std::size_t offset = slot.entry.size();
    for (std::size_t id = 0; id < slot.blocks.size(); ++id) {
        const std::size_t length = koneAirWire::blockLengths[id];
        slot.blocks[id].assign(contents.begin() + static_cast<std::ptrdiff_t>(offset),
                               contents.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    }
}

Bytes KoneAirEmulator::block(int number, std::uint8_t id) const {
    std::lock_guard guard(lock_);
    return at(number).blocks[id];
}

// Replaces the block whole, its length included, without counting a write. The info answer reads
// sensor bytes 0 to 19, so a sensor block needs at least 20 bytes.
void KoneAirEmulator::setBlock(int number, std::uint8_t id, const Bytes& bytes) {
    std::lock_guard guard(lock_);
    at(number).blocks[id] = bytes;
}

int KoneAirEmulator::selected() const {
    std::lock_guard guard(lock_);
    return selected_;
}

int KoneAirEmulator::active() const {
    std::lock_guard guard(lock_);
    return active_;
}

void KoneAirEmulator::setActive(int number) {
    std::lock_guard guard(lock_);
    active_ = selected_ = number;
}

void KoneAirEmulator::pressDPIButton() {
    std::lock_guard guard(lock_);
    if (!isPowered_) return;
    Bytes& sensor = at(active_).blocks[0];
    constexpr std::size_t stageAt = 3;
    constexpr std::size_t stages = 5;
    if (sensor.size() < 4 + 2 * stages || sensor[stageAt] >= stages) return;
    // The search wraps round and ends at the present stage. From stage index 3 of a factory
    // profile, index 4 is off, so step 2 gives (3 + 2) % 5 = 0.
    for (std::size_t step = 1; step <= stages; ++step) {
        const std::size_t next = (sensor[stageAt] + step) % stages;
        // Both bytes count, because 12800 DPI is stored as 0x00, 0x01 and would look off by its
        // low byte alone.
        if (sensor[4 + 2 * next] != 0 || sensor[5 + 2 * next] != 0) {
            sensor[stageAt] = static_cast<std::uint8_t>(next);
            return;
        }
    }
}

bool KoneAirEmulator::isSaving() const {
    std::lock_guard guard(lock_);
    return saving_;
}

void KoneAirEmulator::setBattery(std::uint8_t percent, bool isCharging) {
    std::lock_guard guard(lock_);
    percent_ = percent;
    charging_ = isCharging;
}

// Counts accepted writes since the last power cycle, including those that the losesWrites fault
// kept from being stored.
int KoneAirEmulator::writesStored() const {
    std::lock_guard guard(lock_);
    return writes_;
}

std::vector<Bytes> KoneAirEmulator::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

// Returns success whatever the mouse thinks of the request; a refusal comes back as a reply. The
// due action is taken under the lock but run after the replies are sent and the lock is free, so
// it can call the emulator itself.
Status KoneAirEmulator::write(ByteView report) {
    std::vector<Bytes> replies;
    std::function<void()> due;
    {
        std::lock_guard guard(lock_);
        replies = repliesLocked(report);
        due = due_.take();
    }
    send(std::move(replies));
    if (due) due();
    return {};
}

void KoneAirEmulator::afterReports(int writes, std::function<void()> action) {
    std::lock_guard guard(lock_);
    due_.after(writes, std::move(action));
}

std::vector<Bytes> KoneAirEmulator::repliesLocked(ByteView report) {
    using namespace koneAirWire;
    const Bytes request(report.begin(), report.end());
    // Recorded before any check, so requests() also lists reports that were malformed, refused or
    // sent without power.
    requests_.push_back(request);
    if (!isPowered_ || faults_.silent || request.size() < 2) return {};
    Bytes reply;
    // The length is settled first because answerLocked and the methods below it index the request
    // up to byte 63.
    if (request.size() != reportLength) {
        reply = statusReply(request[0], request[1], unknownCode);
    } else if (faults_.asleep) {
        reply = statusReply(request[0], request[1], asleepCode);
    } else {
        // A write that meets the power cut returns empty bytes here. The power check that follows
        // must come before the reply is indexed or kept.
        reply = answerLocked(request);
    }
    // The power went while taking this request.
    if (!isPowered_) return {};
    std::vector<Bytes> replies;
    if (faults_.stale) {
        // An answer to another request: its bytes 0 and 1 are not this request's.
        Bytes other = lastReply_.value_or(statusReply(readPrefix, 0xEE, std::nullopt));
        // The late answer must not match this request, so when its echo does, the top bit of byte
        // 1 is flipped: 0x01 becomes 0x81.
        if (other[0] == reply[0] && other[1] == reply[1]) other[1] ^= 0x80;
        replies.push_back(std::move(other));
    }
    replies.push_back(reply);
    lastReply_ = std::move(reply);
    return replies;
}

Bytes KoneAirEmulator::answerLocked(const Bytes& request) {
    using namespace koneAirWire;
    const bool isSync = request[0] == readPrefix && request[1] == infoCommand && request[2] == 0 &&
                        request[3] == 0 && zerosFrom(request, 4);
    // Sync stays answered under this fault, so a driver can still make contact and then meet the
    // refusal on its real requests.
    if (faults_.refusal && !isSync) return statusReply(request[0], request[1], *faults_.refusal);
    if (request[0] == readPrefix) return readAnswer(request);
    if (request[0] == writePrefix) return writeAnswer(request);
    return statusReply(request[0], request[1], unknownCode);
}

Bytes KoneAirEmulator::readAnswer(const Bytes& request) {
    using namespace koneAirWire;
    const std::uint8_t command = request[1];
    const auto refused = [&] { return statusReply(request[0], command, unknownCode); };
    if (request[3] != 0) return refused();
    if (command == infoCommand && request[2] == infoToken.size()) {
        if (!std::equal(infoToken.begin(), infoToken.end(), request.begin() + 4) ||
            !zerosFrom(request, 8))
            return refused();
        Bytes data(60, 0);
        if (faults_.emptyInfo) return dataReply(command, data);
        // The info answer describes the selected profile, which can differ from the active one
        // after a select.
        const Bytes& sensor = at(selected_).blocks[sensorBlock];
        data[1] = model_.firmwareMajor;
        data[2] = model_.firmwareMinor;
        data[4] = static_cast<std::uint8_t>(model_.productID & 0xFF);
        data[5] = static_cast<std::uint8_t>(model_.productID >> 8 & 0xFF);
        // Sensor bytes 0 to 18 land at data 6 to 24. Byte 19 does not follow them but goes to data
        // 37.
        std::copy_n(sensor.begin(), 19, data.begin() + 6);
        data[26] = model_.isWireless ? 1 : 0;
        data[37] = sensor[19];
        return dataReply(command, data);
    }
    if (request[2] != 0 || !zerosFrom(request, 4)) return refused();
    switch (command) {
        case infoCommand:  // sync
            return statusReply(request[0], command, std::nullopt);
        case lightCommand: {
            // A reference on purpose: the colour shift changes the stored block, so the next read
            // moves on from there. Each byte wraps from 0xFF to 0x00.
            Bytes& light = at(selected_).blocks[1];
            if (faults_.drivesAutomatic && light[0] == automaticCode)
                for (std::size_t i = 5; i < light.size(); ++i)
                    light[i] = static_cast<std::uint8_t>(light[i] + 1);
            return dataReply(command, light);
        }
        case functionsCommand:
            return dataReply(command, at(selected_).blocks[2]);
        case entriesCommand:
            return dataReply(command, at(selected_).blocks[3]);
        case shiftedCommand:
            return dataReply(command, at(selected_).blocks[4]);
        case batteryCommand: {
            Bytes data(60, 0);
            data[2] = charging_ ? 1 : 0;
            data[6] = percent_;
            return dataReply(command, data);
        }
        case tableCommand: {
            Bytes data;
            // Every slot is listed, with or without a profile: slot n starts at data byte 5 * (n -
            // 1), 25 bytes in all.
            for (const Slot& slot : slots_)
                data.insert(data.end(), slot.entry.begin(), slot.entry.end());
            return dataReply(command, data);
        }
        case savingCommand:
            return dataReply(command, Bytes{static_cast<std::uint8_t>(saving_ ? 0xAA : 0x00)});
        default:
            return refused();
    }
}

Bytes KoneAirEmulator::writeAnswer(const Bytes& request) {
    using namespace koneAirWire;
    const std::uint8_t command = request[1];
    const std::size_t length = request[2];
    const auto refused = [&] { return statusReply(request[0], command, unknownCode); };
    const auto done = [&] { return statusReply(request[0], command, std::nullopt); };
    // The size test has to come first, as it keeps the zero check inside the report. At most 60
    // data bytes fit.
    if (4 + length > reportLength || !zerosFrom(request, 4 + length)) return refused();
    const auto profile = [&](std::size_t at) -> std::optional<int> {
        const int n = request[at];
        if (n < 1 || n > slotCount) return std::nullopt;
        return n;
    };

    // Handled ahead of the other commands because its byte 3 holds the block id, where they must
    // have zero.
    if (command == blockCommand) {
        const std::uint8_t id = request[3];
        if (id >= blockLengths.size() || length != blockLengths[id]) return refused();
        Bytes bytes(request.begin() + 4, request.begin() + 4 + static_cast<std::ptrdiff_t>(length));
        int into = target_ != 0 ? target_ : selected_;
        if (id == sensorBlock) {
            if (bytes[0] < 1 || bytes[0] > slotCount) return refused();
            // The sensor block names its own slot, and target_ keeps it for the blocks that
            // follow. A sensor block with byte 0 = 3 and then a light block both go to slot 3,
            // whatever is selected.
            into = target_ = bytes[0];
            if (faults_.debounceLimit) bytes[19] = std::min(bytes[19], *faults_.debounceLimit);
        }
        if (!accepted()) return {};
        if (!faults_.losesWrites) at(into).blocks[id] = std::move(bytes);
        return done();
    }
    if (request[3] != 0) return refused();
    switch (command) {
        case entryCommand: {
            const auto n = profile(4);
            if (length != 6 || !n) return refused();
            if (!accepted()) return {};
            // Byte 4 names the slot and bytes 5 to 9 replace its entry. The blocks are untouched,
            // so an entry whose byte 0 isn't 1 only hides them.
            if (!faults_.losesWrites) std::copy_n(request.begin() + 5, 5, at(*n).entry.begin());
            return done();
        }
        case selectCommand: {
            const auto n = profile(4);
            if (length != 1 || !n) return refused();
            if (!accepted()) return {};
            if (!faults_.ignoresSelect) selected_ = *n;
            // Ends the hold of the last sensor block even when the select itself is ignored; later
            // blocks go to the selected profile until a new sensor block names one.
            target_ = 0;
            return done();
        }
        case activateCommand: {
            const auto n = profile(4);
            if (length != 1 || !n || at(*n).entry[0] != 1) return refused();
            if (!accepted()) return {};
            active_ = selected_ = *n;
            target_ = 0;
            return done();
        }
        case savingCommand: {
            if (length != 1 || (request[4] != 0xAA && request[4] != 0x00)) return refused();
            if (!accepted()) return {};
            if (!faults_.losesWrites) saving_ = request[4] == 0xAA;
            return done();
        }
        default:
            return refused();
    }
}

// Called only once a request has proved valid, so refused ones don't count. With a limit of 2, the
// third valid write cuts the power: it is neither stored nor answered, and answers still queued
// are lost.
bool KoneAirEmulator::accepted() {
    if (faults_.powerCutAfter && writes_ >= *faults_.powerCutAfter) {
        isPowered_ = false;
        inbox_.clear();
        return false;
    }
    ++writes_;
    // Goes with the count above, so that actions set by afterReports are timed by the same writes.
    due_.taken();
    return true;
}

void KoneAirEmulator::send(std::vector<Bytes> replies) {
    Sink sink;
    {
        std::lock_guard guard(lock_);
        sink = sink_;
        if (!sink) {
            for (Bytes& reply : replies)
                inbox_.push_back(std::move(reply));
            return;
        }
    }
    // Outside the lock: the host may hand the report on to readers that write again.
    for (Bytes& reply : replies)
        sink(std::move(reply));
}

Result<Bytes> KoneAirEmulator::receive(Seconds timeout) {
    {
        std::lock_guard guard(lock_);
        if (!inbox_.empty()) {
            Bytes reply = std::move(inbox_.front());
            inbox_.pop_front();
            return reply;
        }
    }
    // Called with lock_ released, because elapse() locks it too. No real time is spent here; the
    // hook gets the whole timeout in one call.
    elapse(timeout);
    return fail(PeripheralError::timeout);
}

void KoneAirEmulator::discardPending() {
    std::lock_guard guard(lock_);
    inbox_.clear();
}

std::optional<Connection> KoneAirEmulator::connection() const {
    return model_.isWireless ? Connection::wireless : Connection::wired;
}

void KoneAirEmulator::output(ByteView report) {
    (void)write(report);
}

// Only later answers go to the sink. Those already in the inbox stay there for receive().
void KoneAirEmulator::setSink(Sink sink) {
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

void KoneAirEmulator::elapse(Seconds span) {
    std::function<void(Seconds)> hook;
    {
        std::lock_guard guard(lock_);
        // The hook is copied so it runs without the lock and may call the emulator or replace
        // itself.
        hook = elapse_;
    }
    if (hook) hook(span);
}

}  // namespace cobaltine::turtlebeach
