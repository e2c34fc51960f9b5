/*
 * Answers the request-then-read exchange a host makes over a feature report, from blocks kept in
 * memory_. setFeature() checks a report and leaves the reply in answer_, and feature() hands that
 * reply out until another takes its place. A block moves in steps that share transfer_: a header
 * opens the transfer, chunks follow in order from code 0x81, and for a write a commit checks the
 * sum and stores the bytes. Methods ending in Locked expect the caller to hold lock_, which is not
 * recursive. Events are queued under the lock and reach the sink after it is released.
 */
#include "emulators/turtle_beach/BurstAirEmulator.h"

#include <algorithm>
#include <array>
#include <utility>

#include "peripherals/contract/SystemError.h"

namespace cobaltine::turtlebeach {

namespace {

// The mouse's memory map: block number, bytes a read gives, bytes a write takes (0: none), and
// whether the block is kept per profile (with its sub).
struct BurstAirEmulatedBlock {
    std::uint8_t number;
    std::size_t readSize;
    std::size_t writeSize;
    bool isPerProfile;
    // The one sub a header may name for this block; headerLocked() refuses another.
    std::uint8_t sub;
};

// The constructor has to fill memory_ at the same number and sub, for all profiles where the block
// is per profile, since headerLocked() looks the place up with at() once this table has let it
// through.
constexpr std::array<BurstAirEmulatedBlock, 8> burstAirEmulatedBlocks{{
    {0x00, 10, 0, false, 0},  // status
    {0x01, 2, 2, false, 0},   // active profile, count
    {0x02, 40, 40, true, 1},  // sensor
    {0x03, 64, 64, true, 0},  // buttons
    {0x06, 1, 1, false, 0},   // debounce
    {0x07, 4, 1, false, 0},   // lift-off: the first byte is written
    {0x08, 1, 1, false, 0},   // host presence
    {0x0B, 2, 2, false, 0},   // idle time
}};

// Gives nullptr for a number that is not in the map, which headerLocked() turns into a refusal.
const BurstAirEmulatedBlock* burstAirEmulatedBlock(std::uint8_t number) {
    const auto found =
        std::ranges::find(burstAirEmulatedBlocks, number, &BurstAirEmulatedBlock::number);
    return found == burstAirEmulatedBlocks.end() ? nullptr : &*found;
}

constexpr std::uint8_t burstAirCableID = 0x03;
// Both report lengths count the id byte.
constexpr std::size_t burstAirCableLength = 64;
constexpr std::uint8_t burstAirLowEnergyID = 0x05;
constexpr std::size_t burstAirLowEnergyLength = 21;
constexpr std::uint8_t burstAirOpenByte = 0x80;
constexpr std::uint8_t burstAirCloseByte = 0x81;
constexpr std::uint8_t burstAirTransferByte = 0x82;

// The sum is kept modulo 256: 0xFF and 0x02 add up to 0x101 and give 0x01. It serves both the
// cable report's frame and the data of a block.
std::uint8_t burstAirByteSum(ByteView bytes) {
    unsigned total = 0;
    for (const std::uint8_t b : bytes)
        total += b;
    return static_cast<std::uint8_t>(total);
}

// The failure of the transport itself, given while the power is off. A refusal by the mouse is
// different: there the call succeeds and the reply carries the refusal.
std::unexpected<AnyError> burstAirPowerGone() {
    return std::unexpected(AnyError(SystemError{.domain = "emulator", .name = "no power"}));
}

// A sensor block: stage 2 of 400, 800, 1600, 3200 and 6400 DPI active, 1000 Hz.
Bytes burstAirFactorySensor() {
    Bytes sensor(40, 0x00);
    // Stages count from 0, so 1 is the second, code 15: (15 + 1) * 50 = 800 DPI.
    sensor[1] = 1;
    const std::array<int, 5> codes{7, 15, 31, 63, 127};  // DPI / 50 - 1
    for (std::size_t k = 0; k < codes.size(); ++k) {
        sensor[2 + 2 * k] = static_cast<std::uint8_t>(codes[k]);
        sensor[13 + 5 * k] = 0xFF;  // red stages
    }
    sensor[38] = 3;
    return sensor;
}

// Left, right, wheel click, wheel up and down, forward, back and the DPI cycle; the layer the
// same. Records are [0, 0, code, type]: type 0x01 pointer codes, type 0x02 code 0x01 the cycle.
Bytes burstAirFactoryButtons() {
    const Bytes half{0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x03,
                     0x01, 0x00, 0x00, 0x09, 0x01, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x00,
                     0x05, 0x01, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00, 0x01, 0x02};
    // Eight records of four bytes make 32, and the second copy for the layer brings the block to
    // the 64 bytes its map entry gives.
    Bytes buttons = half;
    buttons.insert(buttons.end(), half.begin(), half.end());
    return buttons;
}

}  // namespace

// A chunk size of 0 picks the connection's default. Over Bluetooth LE, the id, the chunk code and
// 19 data bytes fill the 21-byte report; on the cable, the code and 57 bytes make the 58-byte
// payload a request may hold at most.
BurstAirEmulator::BurstAirEmulator(Connection connection, std::uint8_t chunkSize)
    : connection_(connection),
      chunkSize_(chunkSize != 0 ? chunkSize : (connection == Connection::lowEnergy ? 19 : 57)) {
    // Firmware 1.12, 80 % and not charging.
    memory_[{0x00, 0, 0}] = {0x12, 0x01, 0x00, 0x00, 0x00, 80, 0x00, 0x01, 0x00, 0x00};
    memory_[{0x01, 0, 0}] = {0x00, profileCount};
    for (std::uint8_t p = 0; p < profileCount; ++p) {
        memory_[{0x02, p, 1}] = burstAirFactorySensor();
        memory_[{0x03, p, 0}] = burstAirFactoryButtons();
    }
    memory_[{0x06, 0, 0}] = {4};
    memory_[{0x07, 0, 0}] = {0, 0, 0, 0};
    memory_[{0x08, 0, 0}] = {0};
    memory_[{0x0B, 0, 0}] = {0, 10};
    // A read made before any request gets a refusal, so answer_ is never empty when feature()
    // indexes it.
    answer_ = refusalLocked(burstAirTransferByte);
}

int BurstAirEmulator::productID() const {
    switch (connection_) {
        case Connection::cable:
            return 0x5002;
        case Connection::receiver:
            return 0x5004;
        case Connection::lowEnergy:
            break;
    }
    return 0x5003;
}

// A cable reply is id, command, status 0, length, 0 and then the payload from byte 5. Unlike a
// request it has no sum and no target byte, so its payload starts one byte earlier. The Bluetooth
// LE reply is the id and the payload alone. What does not fit is cut off, and the rest stays zero.
Bytes BurstAirEmulator::framedLocked(std::uint8_t command, ByteView payload) const {
    if (connection_ == Connection::lowEnergy) {
        Bytes report(burstAirLowEnergyLength, 0x00);
        report[0] = burstAirLowEnergyID;
        std::copy_n(payload.begin(), std::min(payload.size(), burstAirLowEnergyLength - 1),
                    report.begin() + 1);
        return report;
    }
    Bytes report(burstAirCableLength, 0x00);
    report[0] = burstAirCableID;
    report[1] = command;
    const std::size_t length = std::min(payload.size(), burstAirCableLength - 5);
    report[3] = static_cast<std::uint8_t>(length);
    std::copy_n(payload.begin(), length, report.begin() + 5);
    return report;
}

// Bluetooth LE replies have no status byte, so there a refusal is a payload starting with 0xFF,
// which is not a code a header, chunk or commit answer starts with.
Bytes BurstAirEmulator::refusalLocked(std::uint8_t command) const {
    if (connection_ == Connection::lowEnergy) return framedLocked(command, Bytes{0xFF});
    Bytes report(burstAirCableLength, 0x00);
    report[0] = burstAirCableID;
    report[1] = command;
    report[2] = 0x01;  // a status other than 0: no answer
    return report;
}

AnyStatus BurstAirEmulator::setFeature(ByteView report) {
    const AnyStatus taken = setFeatureTaken(report);
    // The guard in setFeatureTaken() is gone by now, so an action that has come due can call the
    // emulator without locking the mutex twice.
    due_.run(lock_);
    return taken;
}

void BurstAirEmulator::afterReports(int reports, std::function<void()> action) {
    std::lock_guard guard(lock_);
    due_.after(reports, std::move(action));
}

// Success means only that the report arrived. A malformed or refused one also returns success, and
// the host learns of the refusal when it reads the answer.
AnyStatus BurstAirEmulator::setFeatureTaken(ByteView report) {
    std::lock_guard guard(lock_);
    if (isPoweredOff_) return burstAirPowerGone();
    // Recorded and counted before any check, so malformed reports show up in received() and bring
    // afterReports() actions nearer.
    received_.emplace_back(report.begin(), report.end());
    due_.taken();

    std::uint8_t command = burstAirTransferByte;
    Bytes payload;
    if (connection_ == Connection::lowEnergy) {
        if (report.size() != burstAirLowEnergyLength || report[0] != burstAirLowEnergyID) {
            answer_ = refusalLocked(command);
            return {};
        }
        payload.assign(report.begin() + 1, report.end());
    } else {
        const std::uint8_t target = connection_ == Connection::receiver ? 1 : 0;
        // The size test comes first because the others index the report. The sum in byte 1 covers
        // byte 2 to the end, padding included. A length of at most 58 keeps a payload that starts
        // at byte 6 within the 64 bytes.
        if (report.size() != burstAirCableLength || report[0] != burstAirCableID ||
            report[1] != burstAirByteSum(report.subspan(2)) || report[3] > 58 || report[4] != 0 ||
            report[5] != target || report[2] < burstAirOpenByte ||
            report[2] > burstAirTransferByte) {
            answer_ = refusalLocked(report.size() > 2 ? report[2] : command);
            return {};
        }
        command = report[2];
        // Only the announced bytes are taken, not the padding, because chunkLocked() learns from
        // the payload's size how much a cable chunk carries.
        payload.assign(report.begin() + 6, report.begin() + 6 + report[3]);
    }
    lastCommand_ = command;

    if (command == burstAirOpenByte || command == burstAirCloseByte) {
        // Only the receiver has a bracket to open or close; on the other connections these
        // commands are refused.
        if (connection_ != Connection::receiver) {
            answer_ = refusalLocked(command);
        } else if (command == burstAirOpenByte && openRefused_) {
            answer_ = refusalLocked(command);
        } else {
            isOpen_ = command == burstAirOpenByte;
            // Opening as well as closing drops a transfer under way, so a block cannot be carried
            // over from one bracket to the next.
            transfer_.reset();
            answer_ = framedLocked(command, {});
        }
    } else if (connection_ == Connection::receiver && !isOpen_) {
        // Nothing reaches the mouse outside an open/close bracket.
        answer_ = refusalLocked(command);
    } else {
        // Over Bluetooth LE the packet has no length: a chunk carries what fits its size.
        const std::size_t carried =
            connection_ == Connection::lowEnergy ? 0 : (payload.empty() ? 0 : payload.size() - 1);
        const std::optional<Stage> stage = stageOf(payload);
        // The knob arms only when a request of its stage arrives, and is used up by it. With
        // setBusy(2, Stage::header), the header is held, two reads give C0 02, the second of them
        // also acts on the header, and the third read gives its answer.
        if (busyPolls_ > 0 && stage == busyStage_) pendingBusy_ = std::exchange(busyPolls_, 0);
        if (pendingBusy_ > 0) {
            // Busy: the request waits until the mouse has answered [C0 02] often enough; one
            // sent again takes its place.
            held_ = Held{payload, carried};
        } else {
            answerLocked(payload, carried);
        }
    }

    // Malformed reports have returned above and do not count. The last report allowed is still
    // acted on, so a commit there is stored, but its answer can no longer be read.
    if (powerLeft_ && --*powerLeft_ <= 0) {
        powerLeft_.reset();
        isPoweredOff_ = true;
    }
    return {};
}

// Tells the request by its first payload byte. Eight chunk codes are the limit of a transfer, so a
// 64-byte block needs chunks of at least 8 bytes: at 7, eight chunks carry only 56.
std::optional<BurstAirEmulator::Stage> BurstAirEmulator::stageOf(ByteView payload) {
    if (payload.empty()) return std::nullopt;
    if (payload[0] == 0x40) return Stage::header;
    if (payload[0] == 0xC0) return Stage::commit;
    if (payload[0] >= 0x81 && payload[0] <= 0x88) return Stage::chunk;
    return std::nullopt;
}

void BurstAirEmulator::answerLocked(ByteView payload, std::size_t carried) {
    const std::optional<Stage> stage = stageOf(payload);
    std::optional<Bytes> answered;
    if (stage == Stage::header) answered = headerLocked(payload);
    if (stage == Stage::chunk) answered = chunkLocked(payload, carried);
    if (stage == Stage::commit) answered = commitLocked();
    // No value, from an unknown request or one the stage's method turned down, becomes a refusal.
    // A failed commit does have a value, C0 01, and is framed like any other answer.
    answer_ = answered ? framedLocked(lastCommand_, *answered) : refusalLocked(lastCommand_);
    if (answered && corruption_ == Corruption::shortReport) {
        answer_.resize(4);
        corruption_ = Corruption::none;
    }
}

// The request is 0x40, write flag, block, profile, sub, two zeros, size, zero and sum; a read must
// leave the sum 0. The answer repeats the first nine bytes, then gives a sum and the chunk size. A
// refused header returns before transfer_ is touched, so an earlier transfer goes on.
std::optional<Bytes> BurstAirEmulator::headerLocked(ByteView p) {
    if (p.size() < 10 || p[1] > 1 || p[5] != 0 || p[6] != 0 || p[8] != 0) return std::nullopt;
    const BurstAirEmulatedBlock* block = burstAirEmulatedBlock(p[2]);
    if (block == nullptr || p[4] != block->sub) return std::nullopt;
    if (block->isPerProfile ? p[3] >= profileCount : p[3] != 0) return std::nullopt;
    const Place place{p[2], p[3], p[4]};
    Bytes answer(p.begin(), p.begin() + 9);
    if (p[1] == 0) {
        if (p[7] != block->readSize || p[9] != 0) return std::nullopt;
        const Bytes& data = memory_.at(place);
        // Only the announced sum is spoiled here; the chunks that follow carry the right data.
        std::uint8_t sum = burstAirByteSum(data);
        if (corruption_ == Corruption::sum) {
            ++sum;
            corruption_ = Corruption::none;
        }
        // The transfer holds its own copy, so a DPI press between two chunks does not mix old and
        // new bytes.
        transfer_ = Transfer{.isWrite = false, .place = place, .data = data};
        answer.push_back(sum);
    } else {
        if (block->writeSize == 0 || p[7] != block->writeSize) return std::nullopt;
        transfer_ =
            Transfer{.isWrite = true, .place = place, .data = {}, .size = p[7], .sum = p[9]};
        answer.push_back(connection_ == Connection::lowEnergy ? 0x00 : p[9]);
    }
    answer.push_back(chunkSize_);
    return answer;
}

std::optional<Bytes> BurstAirEmulator::chunkLocked(ByteView p, std::size_t carried) {
    // A refused chunk does not move next on, so the same code can be sent again.
    if (!transfer_ || p[0] != transfer_->next) return std::nullopt;
    const std::size_t index = p[0] - 0x81u;
    Transfer& t = *transfer_;
    Bytes answer{p[0]};
    if (!t.isWrite) {
        // Both ends stop at the block's size. For 64 bytes in chunks of 19, code 0x84 has index 3
        // and gives bytes 57 to 63, seven of them; a later code gives none.
        const std::size_t start = std::min(t.data.size(), index * chunkSize_);
        const std::size_t end = std::min(t.data.size(), start + chunkSize_);
        answer.insert(answer.end(), t.data.begin() + static_cast<std::ptrdiff_t>(start),
                      t.data.begin() + static_cast<std::ptrdiff_t>(end));
        if (corruption_ == Corruption::chunkCode) {
            ++answer[0];
            corruption_ = Corruption::none;
        }
    } else {
        const std::size_t missing = t.size - t.data.size();
        // With no length in the packet, the chunk is taken as full or as what is still missing: a
        // 40-byte write goes in as 19, 19 and 2. Once nothing is missing, carried is 0 and a
        // further chunk is refused.
        if (connection_ == Connection::lowEnergy)
            carried = std::min<std::size_t>(chunkSize_, missing);
        if (carried == 0 || carried > chunkSize_ || carried > missing) return std::nullopt;
        t.data.insert(t.data.end(), p.begin() + 1,
                      p.begin() + 1 + static_cast<std::ptrdiff_t>(carried));
        t.isComplete = t.data.size() == t.size;
    }
    ++t.next;
    return answer;
}

Bytes BurstAirEmulator::commitLocked() {
    const Bytes refusedCommit{0xC0, 0x01};
    // The transfer ends here whatever the outcome, so after a refused commit the host has to start
    // again from the header.
    const std::optional<Transfer> t = std::exchange(transfer_, std::nullopt);
    if (!t || !t->isWrite || !t->isComplete || burstAirByteSum(t->data) != t->sum)
        return refusedCommit;
    // The failure and drop counters come after the validity test, so only commits that would have
    // been stored use them up.
    if (failedCommits_ > 0) {
        --failedCommits_;
        return refusedCommit;
    }
    if (droppedWrites_ > 0) {
        --droppedWrites_;
        return {0xC0, 0x00};
    }
    Bytes data = t->data;
    // Clamped after the sum was checked, so the host sees a successful commit and finds the lower
    // values only by reading the block back.
    if (const auto clamp = clamps_.find(std::get<0>(t->place)); clamp != clamps_.end())
        for (std::uint8_t& b : data)
            b = std::min(b, clamp->second);
    Bytes& stored = memory_.at(t->place);
    std::copy(data.begin(), data.end(), stored.begin());  // lift-off keeps its last three bytes
    ++writes_;
    return {0xC0, 0x00};
}

AnyResult<Bytes> BurstAirEmulator::feature(std::uint8_t reportID, int length) {
    std::lock_guard guard(lock_);
    if (isPoweredOff_) return burstAirPowerGone();
    const std::uint8_t id =
        connection_ == Connection::lowEnergy ? burstAirLowEnergyID : burstAirCableID;
    const std::size_t size =
        connection_ == Connection::lowEnergy ? burstAirLowEnergyLength : burstAirCableLength;
    Bytes report;
    // These reads leave the busy and stale counters as they are.
    if (reportID != id || isSilent_) {
        report.assign(size, 0x00);
        report[0] = reportID;
    } else if (pendingBusy_ > 0) {
        report = framedLocked(lastCommand_, Bytes{0xC0, 0x02});
        if (--pendingBusy_ == 0 && held_) {
            // The held request is acted on during the last busy read, after that read's report was
            // built, so its answer appears with the next read.
            const Held held = *std::exchange(held_, std::nullopt);
            answerLocked(held.payload, held.carried);
        }
    } else if (staleReads_ > 0) {
        --staleReads_;
        // Only this copy is altered; answer_ stays right for the read after the stale ones.
        report = answer_;
        if (connection_ == Connection::lowEnergy)
            report[1] = 0x00;
        else
            report[1] = report[1] == burstAirTransferByte ? burstAirOpenByte : burstAirTransferByte;
    } else {
        report = answer_;
    }
    // A negative length counts as 0 and gives an empty report; a length above the report's size
    // does not pad it.
    report.resize(std::min(report.size(), static_cast<std::size_t>(std::max(length, 0))));
    return report;
}

void BurstAirEmulator::setEventSink(std::function<void(Bytes)> sink) {
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

void BurstAirEmulator::emitLocked(Bytes event, std::vector<Bytes>& outbox) {
    outbox.push_back(std::move(event));
}

void BurstAirEmulator::deliver(const std::vector<Bytes>& outbox) {
    std::function<void(Bytes)> sink;
    {
        std::lock_guard guard(lock_);
        // The sink is copied under the lock and called without it, so it may call back into the
        // emulator.
        sink = sink_;
    }
    if (!sink) return;
    for (const Bytes& event : outbox)
        sink(event);
}

void BurstAirEmulator::pressDPIButton() {
    std::vector<Bytes> outbox;
    {
        std::lock_guard guard(lock_);
        if (isPoweredOff_) return;
        const std::uint8_t active = memory_.at({0x01, 0, 0})[0];
        Bytes& sensor = memory_.at({0x02, active, 1});
        // The cycle goes round: from stage 4 the next is (4 + 1) % 5 = 0. The change is made in
        // the stored block, so a later read shows it, but writes() does not count it.
        sensor[1] = static_cast<std::uint8_t>((sensor[1] + 1) % 5);
        emitLocked({0x03, 0x00, 0xB0, sensor[1], 0x00, 0x00, 0x00, 0x00}, outbox);
    }
    deliver(outbox);
}

void BurstAirEmulator::setBattery(int percent, bool isCharging) {
    std::vector<Bytes> outbox;
    {
        std::lock_guard guard(lock_);
        Bytes& status = memory_.at({0x00, 0, 0});
        status[5] = static_cast<std::uint8_t>(std::clamp(percent, 0, 255));
        status[7] = isCharging ? 0x00 : 0x01;
        // The event does not carry the new level, which is found in the status block. With the
        // power off the block still changes, but no event goes out.
        if (!isPoweredOff_) emitLocked({0x03, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}, outbox);
    }
    deliver(outbox);
}

void BurstAirEmulator::sendEvent(Bytes event) {
    // Goes straight to the sink, even while the power is off.
    deliver({std::move(event)});
}

Bytes BurstAirEmulator::block(std::uint8_t number, std::uint8_t profile, std::uint8_t sub) const {
    std::lock_guard guard(lock_);
    const auto found = memory_.find({number, profile, sub});
    return found == memory_.end() ? Bytes{} : found->second;
}

void BurstAirEmulator::spoilButtons(std::uint8_t profile) {
    std::lock_guard guard(lock_);
    memory_.at({0x03, profile, 0})[2] = 0x02;
}

void BurstAirEmulator::setBlock(std::uint8_t number, std::uint8_t profile, std::uint8_t sub,
                                Bytes bytes) {
    std::lock_guard guard(lock_);
    // Goes past the checks of a host's write: no size test, no clamp, no event and no count in
    // writes().
    memory_[{number, profile, sub}] = std::move(bytes);
}

void BurstAirEmulator::setChunkSize(std::uint8_t size) {
    std::lock_guard guard(lock_);
    // Applies at once, even to a transfer under way, whose chunk offsets are worked out from this
    // value. Going from 57 to 19 after the first read chunk makes code 0x82 start at byte 19
    // instead of 57. Here 0 does not pick the default.
    chunkSize_ = size;
}

void BurstAirEmulator::setBusy(int polls, Stage stage) {
    std::lock_guard guard(lock_);
    busyPolls_ = polls;
    busyStage_ = stage;
}

void BurstAirEmulator::setOpenRefused(bool refused) {
    std::lock_guard guard(lock_);
    openRefused_ = refused;
}

void BurstAirEmulator::setSilent(bool silent) {
    std::lock_guard guard(lock_);
    isSilent_ = silent;
}

void BurstAirEmulator::setStale(int reads) {
    std::lock_guard guard(lock_);
    staleReads_ = reads;
}

void BurstAirEmulator::setCorruption(Corruption corruption) {
    std::lock_guard guard(lock_);
    // Waits for an answer it fits: sum for a read header, chunkCode for a read chunk, shortReport
    // for any answered transfer request.
    corruption_ = corruption;
}

void BurstAirEmulator::setFailedCommits(int commits) {
    std::lock_guard guard(lock_);
    failedCommits_ = commits;
}

void BurstAirEmulator::setDroppedWrites(int writes) {
    std::lock_guard guard(lock_);
    droppedWrites_ = writes;
}

void BurstAirEmulator::setClamp(std::uint8_t block, std::uint8_t maximum) {
    std::lock_guard guard(lock_);
    clamps_[block] = maximum;
}

void BurstAirEmulator::cutPowerAfter(int reports) {
    std::lock_guard guard(lock_);
    if (reports <= 0) {
        isPoweredOff_ = true;
        powerLeft_.reset();
    } else {
        powerLeft_ = reports;
    }
}

// Knobs such as failed commits, clamps and stale reads outlast the cycle, as do received() and
// writes(). Only a busy spell already begun is cleared, along with the request it held.
void BurstAirEmulator::powerCycle() {
    std::lock_guard guard(lock_);
    due_.clear();
    isPoweredOff_ = false;
    powerLeft_.reset();
    transfer_.reset();
    isOpen_ = false;
    pendingBusy_ = 0;
    held_.reset();
    memory_.at({0x08, 0, 0}) = {0};
    answer_ = refusalLocked(burstAirTransferByte);
}

std::vector<Bytes> BurstAirEmulator::received() const {
    std::lock_guard guard(lock_);
    return received_;
}

int BurstAirEmulator::writes() const {
    std::lock_guard guard(lock_);
    return writes_;
}

bool BurstAirEmulator::isPoweredOff() const {
    std::lock_guard guard(lock_);
    return isPoweredOff_;
}

bool BurstAirEmulator::isOpen() const {
    std::lock_guard guard(lock_);
    return isOpen_;
}

}  // namespace cobaltine::turtlebeach
