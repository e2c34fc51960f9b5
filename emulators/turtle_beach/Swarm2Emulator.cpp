/*
 * Simulates a mouse driven by 64-byte feature reports: setFeature() takes an order, and feature()
 * returns the answer that the last read order prepared. Stored settings live in a Memory that the
 * cable and receiver paths share, and its lock also guards each path's own session, pending
 * answer, power state and test faults. On the receiver path a session must be opened before other
 * orders get through. Acknowledgements and rate notices are gathered in an outbox under the lock
 * and sent by deliver() after it is released, to the open channels and the sink.
 */
#include "emulators/turtle_beach/Swarm2Emulator.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <numeric>

#include "peripherals/contract/ReportObservers.h"

namespace cobaltine::turtlebeach {

namespace {

namespace swarm2Emulation {

constexpr std::uint8_t reportID = 0x10;
constexpr std::size_t reportLength = 64;
constexpr std::size_t eventLength = 8;

// Order codes, from the order table.
enum : std::uint8_t {
    idleOrder = 0x05,
    sessionOrder = 0x0F,
    rateOrder = 0x10,
    angleOrder = 0x11,
    profilesOrder = 0x12,
    stagesOrder = 0x14,
    buttonsOrder = 0x15,
    layerOrder = 0x16,
    liftOffOrder = 0x19,
    debounceOrder = 0x1A,
    readOrder = 0x1C,
};

// The polling rates by the index the sensor block carries.
constexpr std::array<int, 7> rateTable{1000, 2000, 4000, 8000, 125, 250, 500};
constexpr int highestRate = 8000;
// A session lowers an 8000 Hz rate to this while it is open.
constexpr int loweredRate = 1000;

// Offsets inside the sensor block (reply byte − 3).
constexpr std::size_t wiredAt = 1;
constexpr std::size_t wirelessAt = 2;
constexpr std::size_t snappingAt = 3;
constexpr std::size_t angleAt = 4;
constexpr std::size_t tunesAt = 5;
constexpr std::size_t stageAt = 6;
constexpr std::size_t liftOffAt = 42;
constexpr std::size_t motionSyncAt = 43;
constexpr std::size_t sensorLength = 44;
// Stage records are 7 bytes: on flag, DPI step low and high, three colour bytes and a last byte
// that is used in stage 0 alone, as its shown flag. Stage 4 starts at 35 and ends at 41, right
// before liftOffAt.
constexpr std::size_t stageBase(int j) { return 7 + 7 * static_cast<std::size_t>(j); }

std::unexpected<AnyError> powerGone() {
    return std::unexpected(AnyError(SystemError{.domain = "emulator", .name = "no power"}));
}

std::unexpected<AnyError> malformed() {
    return std::unexpected(AnyError(PeripheralError::invalidValue));
}

// Stands for no answer yet: byte 1 is 0, where a real reply has its selector.
Bytes emptyReport() {
    Bytes report(reportLength, 0x00);
    report[0] = reportID;
    return report;
}

// [0x10, selector, 0x00, block…, check] padded with zeros; the check byte makes bytes 2 to the
// check byte add up to 0 modulo 256.
Bytes framed(std::uint8_t selector, ByteView block) {
    Bytes report = emptyReport();
    report[1] = selector;
    std::ranges::copy(block, report.begin() + 3);
    // The check byte follows the block directly, so a block can have at most 60 bytes. For
    // selector 0x05 and the block {5} the report is 10 05 00 05 FB; the selector isn't part of the
    // sum.
    const std::size_t check = 3 + block.size();
    const unsigned sum = std::accumulate(report.begin() + 2, report.begin() + check, 0u);
    // The outer mask turns 0x100 into 0 when the sum is already a multiple of 256.
    report[check] = static_cast<std::uint8_t>((0x100 - (sum & 0xFF)) & 0xFF);
    return report;
}

Bytes defaultSensor(int profile) {
    Bytes block(sensorLength, 0x00);
    block[0] = static_cast<std::uint8_t>(profile);
    block[stageAt] = 1;
    const std::array<int, 5> dpis{400, 800, 1600, 3200, 6400};
    const std::array<std::array<std::uint8_t, 3>, 5> colors{
        {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}, {0xFF, 0xFF, 0}, {0, 0xFF, 0xFF}}};
    for (int j = 0; j < 5; ++j) {
        const std::size_t at = stageBase(j);
        // A step counts 50 DPI from 50 upwards, so 0 means 50 DPI: 400 gives 400 / 50 - 1 = 7 and
        // 6400 gives 127. Unlike a zero DPI, off is a flag of its own, here set for the first four
        // stages only.
        const int step = dpis[static_cast<std::size_t>(j)] / 50 - 1;
        block[at] = j < 4 ? 1 : 0;
        block[at + 1] = static_cast<std::uint8_t>(step & 0xFF);
        block[at + 2] = static_cast<std::uint8_t>(step >> 8);
        std::ranges::copy(colors[static_cast<std::size_t>(j)], block.begin() + at + 3);
    }
    block[stageBase(0) + 6] = 1;  // the stage is shown
    return block;
}

// Eight records of 4 bytes, 32 in all. With the profile byte in front and the check byte behind,
// they make the 34 bytes that replySizes gives for 0x15 and 0x16.
Bytes defaultTable() {
    // left, right, middle, scroll up, scroll down, forward, back, DPI cycle.
    return {0, 0, 0x01, 0x01, 0, 0, 0x02, 0x01, 0, 0, 0x03, 0x01, 0, 0, 0x09, 0x01,
            0, 0, 0x0A, 0x01, 0, 0, 0x05, 0x01, 0, 0, 0x06, 0x01, 0, 0, 0x01, 0x02};
}

// The length of each selector's reply after its 3-byte header, the check byte included.
const std::map<std::uint8_t, std::size_t> replySizes{{0x05, 2},  {0x09, 9},  {0x10, 45}, {0x12, 3},
                                                     {0x15, 34}, {0x16, 34}, {0x1A, 3}};

bool isFlag(std::uint8_t byte) {
    return byte <= 1;
}

}  // namespace swarm2Emulation

}  // namespace

// One opened event channel: events queue up until received.
class Swarm2Emulator::Channel final : public EventTransport {
  public:
    explicit Channel(std::function<void(Seconds)> elapse) : elapse_(std::move(elapse)) {}

    // Observers are told after the channel's lock is released, so they can call receive() at once.
    // The report stays queued for it.
    void push(const Bytes& report) {
        {
            const std::lock_guard hold(lock_);
            if (closed_) return;
            queue_.push_back(report);
        }
        observers_->deliver(report);
    }
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override {
        {
            const std::lock_guard hold(lock_);
            if (!queue_.empty()) {
                Bytes report = std::move(queue_.front());
                queue_.pop_front();
                return report;
            }
            // Tested after the queue, though close() empties that as well: a closed channel fails
            // for good, while an open one with nothing queued only times out.
            if (closed_) return fail(PeripheralError::transport);
        }
        if (elapse_) elapse_(timeout);
        return fail(PeripheralError::timeout);
    }
    void close() override {
        const std::lock_guard hold(lock_);
        closed_ = true;
        queue_.clear();
    }
    [[nodiscard]] std::shared_ptr<ReportObservers> arrivals() const override { return observers_; }

  private:
    std::function<void(Seconds)> elapse_;
    std::mutex lock_;
    std::deque<Bytes> queue_;
    bool closed_ = false;
    std::shared_ptr<ReportObservers> observers_ = ReportObservers::make();
};

// What the mouse itself remembers, one object for both paths, so a setting written over the
// receiver is read back over the cable. `lock` also guards the private fields of the emulators
// that share it.
struct Swarm2Emulator::Memory {
    Memory() {
        for (int p = 0; p < profileLimit; ++p) {
            sensors[static_cast<std::size_t>(p)] = swarm2Emulation::defaultSensor(p);
            buttons[static_cast<std::size_t>(p)] = swarm2Emulation::defaultTable();
            layers[static_cast<std::size_t>(p)] = swarm2Emulation::defaultTable();
        }
    }

    std::mutex lock;
    std::array<Bytes, profileLimit> sensors;
    std::array<Bytes, profileLimit> buttons;
    std::array<Bytes, profileLimit> layers;
    int active = 0;
    int count = profileLimit;
    std::uint8_t savingNibble = 0;
    std::uint8_t idle = 5;
    std::pair<std::uint8_t, std::uint8_t> debounce{2, 2};
    std::array<std::uint8_t, 4> status{0x23, 0x01, 85, 0};  // minor, major, battery, charging
};

// An emulator has to be owned by a shared_ptr, because events() takes a weak pointer from it.
std::shared_ptr<Swarm2Emulator> Swarm2Emulator::make(Connection connection) {
    return std::shared_ptr<Swarm2Emulator>(
        new Swarm2Emulator(connection, std::make_shared<Memory>()));
}

// The new path shares memory_ alone. Its session, hooks, event channels and faults are its own and
// must be set up separately.
std::shared_ptr<Swarm2Emulator> Swarm2Emulator::otherPath() {
    const Connection other =
        connection_ == Connection::cable ? Connection::receiver : Connection::cable;
    return std::shared_ptr<Swarm2Emulator>(new Swarm2Emulator(other, memory_));
}

Swarm2Emulator::Swarm2Emulator(Connection connection, std::shared_ptr<Memory> memory)
    : connection_(connection), memory_(std::move(memory)) {}

// The source holds the emulator weakly: it doesn't keep it alive, and opening a channel after it
// has gone fails with a transport error.
EventSource Swarm2Emulator::events() {
    return EventSource{
        .missing = [] { return std::optional<SystemPermission>(); },
        .open = [weak = weak_from_this()](
                    EventDelivery) -> Result<std::shared_ptr<EventTransport>> {
            const auto self = weak.lock();
            if (!self) return fail(PeripheralError::transport);
            const std::lock_guard hold(self->memory_->lock);
            // The channel copies the elapse hook as it is now; a later setElapse() doesn't reach
            // channels already open.
            auto channel = std::make_shared<Channel>(self->elapse_);
            std::erase_if(self->channels_, [](const auto& c) { return c.expired(); });
            // Only a weak reference is kept, so a channel ends when its user lets go of it.
            // Expired ones are cleared out at the next open.
            self->channels_.push_back(channel);
            return std::shared_ptr<EventTransport>(channel);
        }};
}

void Swarm2Emulator::setElapse(std::function<void(Seconds)> elapse) {
    const std::lock_guard hold(memory_->lock);
    elapse_ = std::move(elapse);
}

void Swarm2Emulator::setEventSink(std::function<void(Bytes)> sink) {
    const std::lock_guard hold(memory_->lock);
    sink_ = std::move(sink);
}

void Swarm2Emulator::sendEvent(Bytes event) {
    deliver({std::move(event)});
}

// Must be called without the lock, which it takes itself to copy the receivers. The calls come
// after it is released, so a receiver can send a new order. Each event reaches every channel and
// then the sink before the next one goes out.
void Swarm2Emulator::deliver(const std::vector<Bytes>& outbox) {
    std::vector<std::shared_ptr<Channel>> open;
    std::function<void(Bytes)> sink;
    {
        const std::lock_guard hold(memory_->lock);
        for (const auto& weak : channels_)
            if (auto channel = weak.lock()) open.push_back(std::move(channel));
        sink = sink_;
    }
    for (const Bytes& event : outbox) {
        for (const auto& channel : open)
            channel->push(event);
        if (sink) sink(event);
    }
}

void Swarm2Emulator::ackLocked(std::uint8_t source, std::uint8_t order, std::uint8_t status,
                               std::vector<Bytes>& outbox) const {
    outbox.push_back(Bytes{swarm2Emulation::reportID, 0x00, source, order, status, 0, 0, 0});
}

void Swarm2Emulator::rateNoticeLocked(int hertz, std::vector<Bytes>& outbox) {
    // Swallows one notice per count; the order that caused it is still carried out and
    // acknowledged.
    if (dropNotices_ > 0) {
        --dropNotices_;
        return;
    }
    // The rate is in bytes 5 and 6, low byte first: 8000 is 0x1F40 and goes out as 40 1F.
    outbox.push_back(Bytes{swarm2Emulation::reportID, 0x00, 0x05, 0x05, 0x00,
                           static_cast<std::uint8_t>(hertz & 0xFF),
                           static_cast<std::uint8_t>(hertz >> 8), 0x00});
}

int Swarm2Emulator::wirelessRateLocked() const {
    const std::uint8_t index =
        memory_->sensors[static_cast<std::size_t>(memory_->active)][swarm2Emulation::wirelessAt];
    // setSensorBlock() can store an index outside the table; 0 then stands for an unknown rate and
    // never equals highestRate.
    return index < swarm2Emulation::rateTable.size() ? swarm2Emulation::rateTable[index] : 0;
}

AnyResult<Bytes> Swarm2Emulator::feature(std::uint8_t reportID, int length) {
    using namespace swarm2Emulation;
    const std::lock_guard hold(memory_->lock);
    if (isPoweredOff_) return powerGone();
    if (reportID != swarm2Emulation::reportID || length < static_cast<int>(reportLength))
        return malformed();
    // A mouse that can't be reached gives no error. It looks like an answer that isn't ready, so
    // the caller has to end its polling by itself.
    const bool reachable =
        !asleep_ && (connection_ == Connection::cable || (!silentReceiver_ && isOpen_));
    if (!reachable || !answer_) return emptyReport();
    // With replyPolls_ at 2, two reads come back empty and the third has the answer. The answer
    // isn't used up: it can be read again until the next read order or the end of the session.
    if (pollsLeft_ > 0) {
        --pollsLeft_;
        return emptyReport();
    }
    // previous_ is the answer to an earlier read order. It is intact and has a valid check byte,
    // so only its selector or contents can show that it is stale.
    if (staleReads_ > 0 && previous_) {
        --staleReads_;
        return *previous_;
    }
    Bytes reply = *answer_;
    // Raises the check byte, which is the last of the answer: for selector 0x05, answerSize_ is 5
    // and the index 4. Only the copy is changed, so the next read is right again.
    if (std::exchange(spoilCheck_, false)) ++reply[answerSize_ - 1];
    return reply;
}

// Returns the framed answer, or nothing for an unknown selector or a profile at or above the
// present count; feature() then keeps giving empty reports. A selector added here also needs its
// size in replySizes, because setFeature() looks it up with at().
std::optional<Bytes> Swarm2Emulator::replyLocked(std::uint8_t selector,
                                                 std::uint8_t profile) const {
    using namespace swarm2Emulation;
    const auto p = static_cast<std::size_t>(profile);
    const bool known = profile < memory_->count;
    switch (selector) {
        case 0x05:
            return framed(selector, Bytes{memory_->idle});
        case 0x09:
            return framed(selector, Bytes{memory_->status[0], memory_->status[1], 0, 0, 0, 0,
                                          memory_->status[2], memory_->status[3]});
        case 0x10:
            if (!known) return std::nullopt;
            return framed(selector, memory_->sensors[p]);
        case 0x12:
            // The second byte packs the saving nibble above the profile count: saving on with 3
            // profiles is 0x13. profilesOrder takes the same layout.
            return framed(selector, Bytes{static_cast<std::uint8_t>(memory_->active),
                                          static_cast<std::uint8_t>((memory_->savingNibble << 4) |
                                                                    memory_->count)});
        case 0x15:
        case 0x16: {
            if (!known) return std::nullopt;
            Bytes block{profile};
            const Bytes& records = selector == 0x15 ? memory_->buttons[p] : memory_->layers[p];
            block.insert(block.end(), records.begin(), records.end());
            return framed(selector, block);
        }
        case 0x1A:
            return framed(selector, Bytes{memory_->debounce.first, memory_->debounce.second});
        default:
            return std::nullopt;
    }
}

// Checks an order fully before it stores anything, so false means that the settings are unchanged.
// `payload` is the report after its id and order code, 62 bytes, and unused bytes at its end must
// be zero.
bool Swarm2Emulator::applyLocked(std::uint8_t code, ByteView payload,
                                 std::vector<Bytes>& outbox) {
    using namespace swarm2Emulation;
    auto profileOK = [this](int profile) { return profile >= 0 && profile < memory_->count; };
    auto restIsZero = [&payload](std::size_t from) {
        return std::all_of(payload.begin() + static_cast<std::ptrdiff_t>(from), payload.end(),
                           [](std::uint8_t b) { return b == 0; });
    };
    // The fault is spent on this order even if the order turns out invalid. A valid one still
    // returns true, so the loss shows only when the setting is read back.
    const bool stores = !std::exchange(dropWrite_, false);
    switch (code) {
        case idleOrder:
            if (payload[0] < 1 || payload[0] > 30 || !restIsZero(1)) return false;
            if (stores) memory_->idle = payload[0];
            return true;
        case rateOrder: {
            // The low four bits are the rate index, 0x10 is motion sync and the upper three bits
            // must be clear: 0x13 means index 3, 8000 Hz, with motion sync on.
            const std::uint8_t index = payload[1] & 0x0F;
            if (!profileOK(payload[0]) || (payload[1] & 0xE0) != 0 ||
                index >= rateTable.size() || !restIsZero(2))
                return false;
            if (stores) {
                Bytes& sensor = memory_->sensors[payload[0]];
                // One order sets both rates, the wired and the wireless, to the same index.
                sensor[wiredAt] = index;
                sensor[wirelessAt] = index;
                sensor[motionSyncAt] = (payload[1] & 0x10) ? 1 : 0;
            }
            if (connection_ == Connection::receiver) rateNoticeLocked(rateTable[index], outbox);
            return true;
        }
        case angleOrder: {
            // The byte holds the profile below and a marker above: 0x02 stores the angle of
            // profile 2 with tuning on, 0xA2 stores it with tuning off.
            const int profile = payload[0] & 0x0F;
            const std::uint8_t marker = payload[0] & 0xF0;
            if ((marker != 0x00 && marker != 0xA0) || !profileOK(profile) || !isFlag(payload[2]) ||
                !restIsZero(3))
                return false;
            if (stores) {
                Bytes& sensor = memory_->sensors[static_cast<std::size_t>(profile)];
                sensor[snappingAt] = payload[2];
                sensor[angleAt] = payload[1];
                sensor[tunesAt] = marker == 0x00 ? 1 : 0;
            }
            return true;
        }
        case profilesOrder: {
            // This order carries its own check byte in payload[2]. For active profile 1 of 3 the
            // bytes are 0x12, 0x81 and 0x03, which add up to 0x96, so the check is 0x6A.
            const unsigned sum = code + payload[0] + payload[1] + payload[2];
            const int active = payload[0] & 0x7F;
            const int count = payload[1] & 0x0F;
            const int nibble = payload[1] >> 4;
            if ((sum & 0xFF) != 0 || !(payload[0] & 0x80) || count < 1 || count > profileLimit ||
                active >= count || nibble > 1 || !restIsZero(3))
                return false;
            if (stores) {
                memory_->active = active;
                memory_->count = count;
                memory_->savingNibble = static_cast<std::uint8_t>(nibble);
            }
            return true;
        }
        case stagesOrder: {
            const int profile = payload[0] >> 4;
            const int active = payload[0] & 0x0F;
            // Bits 0 to 4 switch the five stages on and 0x80 shows the stage; 0x60 must be clear.
            const std::uint8_t mask = payload[1];
            if (!profileOK(profile) || active > 4 || (mask & 0x60) != 0 || !restIsZero(27))
                return false;
            // All five steps are tested before the first is stored, or a refused order could leave
            // the block half changed. The highest step allowed is 599, as (599 + 1) * 50 = 30000.
            for (int j = 0; j < 5; ++j) {
                const std::size_t at = 2 + 2 * static_cast<std::size_t>(j);
                if (((payload[at] | (payload[at + 1] << 8)) + 1) * 50 > 30000) return false;
            }
            if (!stores) return true;
            Bytes& sensor = memory_->sensors[static_cast<std::size_t>(profile)];
            sensor[stageAt] = static_cast<std::uint8_t>(active);
            for (int j = 0; j < 5; ++j) {
                const std::size_t at = stageBase(j);
                const std::size_t step = 2 + 2 * static_cast<std::size_t>(j);
                int value = payload[step] | (payload[step + 1] << 8);
                // The limit is turned into a step first. With a clamp of 1600 it is 31, so an
                // order for 3200, step 63, is stored as 31 and still reported as done.
                if (dpiClamp_) value = std::min(value, *dpiClamp_ / 50 - 1);
                sensor[at] = (mask >> j) & 1;
                sensor[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
                sensor[at + 2] = static_cast<std::uint8_t>(value >> 8);
                // Colours follow the ten step bytes, three for each stage: stage 2 has payload
                // bytes 18 to 20.
                std::copy_n(payload.begin() + 12 + 3 * j, 3, sensor.begin() + at + 3);
            }
            sensor[stageBase(0) + 6] = (mask & 0x80) ? 1 : 0;
            return true;
        }
        case buttonsOrder:
        case layerOrder: {
            if (!profileOK(payload[0]) || !restIsZero(1 + 4 * slots)) return false;
            if (stores) {
                Bytes& table = code == buttonsOrder ? memory_->buttons[payload[0]]
                                                    : memory_->layers[payload[0]];
                // Without a planned cut the whole table is copied. With one, only the first
                // records are new and the rest keep their old contents, as 3 replaces bytes 0 to
                // 11 alone.
                const int records = std::clamp(tornRecords_.value_or(slots), 0, slots);
                std::copy_n(payload.begin() + 1, 4 * records, table.begin());
                if (std::exchange(tornRecords_, std::nullopt)) isPoweredOff_ = true;
            }
            return true;
        }
        case liftOffOrder:
            if (!restIsZero(1)) return false;
            // Lift-off takes two orders: 0x93 arms the change and the next lift-off order gives
            // the value. That one disarms it again, even when its value is refused, so each change
            // needs a new 0x93.
            if (payload[0] == 0x93) {
                liftOffArmed_ = true;
                return true;
            }
            if (!std::exchange(liftOffArmed_, false) || (payload[0] != 0x00 && payload[0] != 0x85))
                return false;
            // The order names no profile, so the value goes to the one active now.
            if (stores)
                memory_->sensors[static_cast<std::size_t>(memory_->active)][liftOffAt] = payload[0];
            return true;
        case debounceOrder:
            // The value is sent twice and both must agree, from 0 to 10. setDebounce() has no such
            // rule and can store two different ones.
            if (payload[0] != payload[1] || payload[0] > 10 || !restIsZero(2)) return false;
            if (stores) memory_->debounce = {payload[0], payload[1]};
            return true;
        default:
            return false;
    }
}

// Success means only that the report was taken. Whether the order was carried out shows in the
// mouse's acknowledgement on the receiver path, or by reading the setting back.
AnyStatus Swarm2Emulator::setFeature(ByteView report) {
    using namespace swarm2Emulation;
    std::vector<Bytes> outbox;
    {
        const std::lock_guard hold(memory_->lock);
        if (isPoweredOff_) return powerGone();
        if (report.size() != reportLength || report[0] != swarm2Emulation::reportID)
            return malformed();
        // Kept before it is known whether the order reaches the mouse, so received() and orders()
        // also list those lost to a closed session or a silent receiver.
        received_.emplace_back(report.begin(), report.end());
        const std::uint8_t code = report[1];
        const ByteView payload = report.subspan(2);
        const bool byReceiver = connection_ == Connection::receiver;
        // Has to run before the order is applied, because it may set tornRecords_ for this very
        // table. It counts every well-formed report, session and read orders too.
        const bool powerGoes = countStoresLocked(code);

        // Comes before the test for an open session, since this is the order that opens one. The
        // receiver answers it alone, so it works with the mouse asleep.
        if (code == sessionOrder) {
            // The cable has no sessions; the receiver answers them unless silent.
            if (byReceiver && !silentReceiver_ &&
                (payload[0] == 0x00 || payload[0] == 0x07) &&
                std::all_of(payload.begin() + 1, payload.end(), [](auto b) { return b == 0; })) {
                const bool opening = payload[0] == 0x00;
                isOpen_ = opening;
                if (opening) ++opened_;
                // An answer not yet fetched is lost with the session and must be asked for again
                // in the next.
                if (!opening) answer_.reset();
                ackLocked(receiverSource, sessionOrder, 0, outbox);
                // An 8000 Hz rate is lowered while a session is open and restored after.
                if (!asleep_ && wirelessRateLocked() == highestRate)
                    rateNoticeLocked(opening ? loweredRate : highestRate, outbox);
            }
        } else if (byReceiver && (silentReceiver_ || !isOpen_)) {
            // Nothing reaches the mouse outside a session.
        } else if (byReceiver && asleep_) {
            // Only the receiver acknowledges here. The missing second event from the mouse is how
            // a sleeping mouse shows itself.
            if (code != readOrder) ackLocked(receiverSource, code, 0, outbox);
        } else if (code == readOrder) {
            if (answer_) previous_ = std::move(answer_);
            // Needed after the move, because a moved-from optional still holds a value and would
            // pass for an answer.
            answer_.reset();
            if (payload[0] == 0x00)
                if (auto reply = replyLocked(payload[1], payload[2])) {
                    answerSize_ = 3 + replySizes.at(payload[1]);
                    answer_ = std::move(reply);
                    // The wait starts anew with each read order, so a changed reply delay takes
                    // effect from the next one.
                    pollsLeft_ = replyPolls_;
                }
        } else {
            // Spent on the next order that reaches the mouse and is neither a session nor a read
            // order. applyLocked() is then skipped, so a pending dropNextWrite() waits for a later
            // order.
            const bool refused = std::exchange(refuseNext_, false);
            const Bytes before = received_.back();
            const bool done = !refused && applyLocked(code, payload, outbox);
            if (byReceiver) {
                // An order over the receiver brings two events in this sequence: status 0 from the
                // receiver for taking it, then the mouse's result, 0 for done, 3 for refused or 1
                // for still open. The cable path sends neither.
                ackLocked(receiverSource, code, 0, outbox);
                if (std::exchange(leaveOpenNext_, false))
                    ackLocked(mouseSource, code, 1, outbox);
                else
                    ackLocked(mouseSource, code, done ? 0 : 3, outbox);
            }
            // A refused order changes nothing: its notices are withdrawn as well.
            if (!done)
                std::erase_if(outbox, [](const Bytes& e) { return e[2] == 0x05 && e[3] == 0x05; });
        }
        // Counted after the report was handled, so the last one allowed still takes full effect
        // and its events go out; the next call fails for lack of power.
        if (powerLeft_ && --*powerLeft_ <= 0) {
            powerLeft_.reset();
            isPoweredOff_ = true;
        }
        if (powerGoes) {
            isPoweredOff_ = true;
            // A table order that was refused or dropped never used the planned tear. Clearing it
            // keeps it from hitting a table after the next power cycle.
            tornRecords_.reset();
        }
    }
    // Outside the block above because deliver() takes the same lock.
    deliver(outbox);
    return {};
}

// Reaches every profile the memory can hold, also those above the present count; an index beyond
// that throws std::out_of_range.
Bytes Swarm2Emulator::sensorBlock(int profile) const {
    const std::lock_guard hold(memory_->lock);
    return memory_->sensors.at(static_cast<std::size_t>(profile));
}

void Swarm2Emulator::setSensorBlock(int profile, Bytes block) {
    const std::lock_guard hold(memory_->lock);
    // Keeps the fixed offsets valid: a longer block is cut and a shorter one filled with zeros to
    // 44 bytes.
    block.resize(swarm2Emulation::sensorLength);
    memory_->sensors.at(static_cast<std::size_t>(profile)) = std::move(block);
}

Bytes Swarm2Emulator::table(int profile, bool isLayer) const {
    const std::lock_guard hold(memory_->lock);
    return (isLayer ? memory_->layers : memory_->buttons).at(static_cast<std::size_t>(profile));
}

void Swarm2Emulator::setTable(int profile, bool isLayer, Bytes records) {
    const std::lock_guard hold(memory_->lock);
    records.resize(4 * slots);
    (isLayer ? memory_->layers : memory_->buttons).at(static_cast<std::size_t>(profile)) =
        std::move(records);
}

int Swarm2Emulator::activeProfile() const {
    const std::lock_guard hold(memory_->lock);
    return memory_->active;
}

int Swarm2Emulator::profileCount() const {
    const std::lock_guard hold(memory_->lock);
    return memory_->count;
}

bool Swarm2Emulator::saving() const {
    const std::lock_guard hold(memory_->lock);
    return memory_->savingNibble != 0;
}

// Sets the values without the checks of profilesOrder. The caller keeps `active` from 0 to below
// `count`, as it is used as an index into the profiles.
void Swarm2Emulator::setProfiles(int active, int count, std::uint8_t savingNibble) {
    const std::lock_guard hold(memory_->lock);
    memory_->active = active;
    memory_->count = count;
    memory_->savingNibble = savingNibble;
}

int Swarm2Emulator::idleMinutes() const {
    const std::lock_guard hold(memory_->lock);
    return memory_->idle;
}

std::pair<int, int> Swarm2Emulator::debounce() const {
    const std::lock_guard hold(memory_->lock);
    return memory_->debounce;
}

void Swarm2Emulator::setDebounce(int first, int second) {
    const std::lock_guard hold(memory_->lock);
    memory_->debounce = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)};
}

void Swarm2Emulator::setStatus(std::uint8_t minor, std::uint8_t major, std::uint8_t battery,
                               std::uint8_t charging) {
    const std::lock_guard hold(memory_->lock);
    memory_->status = {minor, major, battery, charging};
}

void Swarm2Emulator::setReplyPolls(int polls) {
    const std::lock_guard hold(memory_->lock);
    replyPolls_ = polls;
}

void Swarm2Emulator::setSilentReceiver(bool silent) {
    const std::lock_guard hold(memory_->lock);
    silentReceiver_ = silent;
}

void Swarm2Emulator::setAsleep(bool asleep) {
    const std::lock_guard hold(memory_->lock);
    asleep_ = asleep;
}

void Swarm2Emulator::refuseNextOrder() {
    const std::lock_guard hold(memory_->lock);
    refuseNext_ = true;
}

void Swarm2Emulator::leaveNextOrderOpen() {
    const std::lock_guard hold(memory_->lock);
    leaveOpenNext_ = true;
}

void Swarm2Emulator::dropRateNotices(int notices) {
    const std::lock_guard hold(memory_->lock);
    dropNotices_ = notices;
}

// Has an effect only once two read orders have been answered, since until then there is no earlier
// answer to give.
void Swarm2Emulator::setStaleReads(int reads) {
    const std::lock_guard hold(memory_->lock);
    staleReads_ = reads;
}

void Swarm2Emulator::spoilNextCheck() {
    const std::lock_guard hold(memory_->lock);
    spoilCheck_ = true;
}

void Swarm2Emulator::dropNextWrite() {
    const std::lock_guard hold(memory_->lock);
    dropWrite_ = true;
}

// Stays in force for all later stage orders. Steps already stored are left as they are, and
// setSensorBlock() isn't limited.
void Swarm2Emulator::setDPIClamp(int dpi) {
    const std::lock_guard hold(memory_->lock);
    dpiClamp_ = dpi;
}

void Swarm2Emulator::cutPowerAfter(int reports) {
    const std::lock_guard hold(memory_->lock);
    // Zero cuts the power at once instead of at the next report.
    if (reports <= 0) {
        isPoweredOff_ = true;
        powerLeft_.reset();
    } else {
        powerLeft_ = reports;
    }
}

// Waits for the next button or layer order that is stored. 0 cuts the power before its first
// record, and a number above the table's size stores all of it.
void Swarm2Emulator::cutPowerWithinNextTable(int records) {
    const std::lock_guard hold(memory_->lock);
    tornRecords_ = records;
}

std::size_t Swarm2Emulator::stores() const {
    const std::lock_guard hold(memory_->lock);
    return stores_;
}

void Swarm2Emulator::cutPowerAfterStores(int stores) {
    const std::lock_guard hold(memory_->lock);
    if (stores <= 0) {
        isPoweredOff_ = true;
        storesLeft_.reset();
    } else {
        storesLeft_ = stores;
    }
}

// Counts a table as one store for each slot and any other report as one; true means that the power
// goes after this report. With 8 slots and 10 stores left, a rate order leaves 9 and a table 1, so
// a second table gets one record before the cut.
bool Swarm2Emulator::countStoresLocked(std::uint8_t code) {
    using namespace swarm2Emulation;
    const int taken = code == buttonsOrder || code == layerOrder ? slots : 1;
    stores_ += static_cast<std::size_t>(taken);
    if (!storesLeft_) return false;
    // The cut comes inside this table: only its first records are stored.
    if (*storesLeft_ < taken) tornRecords_ = *storesLeft_;
    *storesLeft_ -= taken;
    // A count that comes out at exactly 0 also cuts the power, but then the whole table has been
    // stored.
    if (*storesLeft_ > 0) return false;
    storesLeft_.reset();
    return true;
}

// Ends the session and drops the pending answer, the armed lift-off change and both countdowns.
// Stored profiles stay, while power saving goes off in the shared memory and so for both paths.
// The other faults remain set.
void Swarm2Emulator::powerCycle() {
    const std::lock_guard hold(memory_->lock);
    isPoweredOff_ = false;
    powerLeft_.reset();
    storesLeft_.reset();
    isOpen_ = false;
    answer_.reset();
    liftOffArmed_ = false;
    memory_->savingNibble = 0;
}

std::vector<Bytes> Swarm2Emulator::received() const {
    const std::lock_guard hold(memory_->lock);
    return received_;
}

std::vector<std::uint8_t> Swarm2Emulator::orders() const {
    const std::lock_guard hold(memory_->lock);
    std::vector<std::uint8_t> list;
    for (const Bytes& report : received_)
        list.push_back(report[1]);
    return list;
}

bool Swarm2Emulator::isSessionOpen() const {
    const std::lock_guard hold(memory_->lock);
    return isOpen_;
}

bool Swarm2Emulator::isPoweredOff() const {
    const std::lock_guard hold(memory_->lock);
    return isPoweredOff_;
}

// Counts each opening order that the receiver answered, including one sent while a session was
// already open.
int Swarm2Emulator::sessionsOpened() const {
    const std::lock_guard hold(memory_->lock);
    return opened_;
}

}  // namespace cobaltine::turtlebeach
