/*
 * Collects written fragments into one request at a time, answers it from stored state before the
 * write returns, and queues the reply as notifications for `receive` to take oldest first. Control
 * runs from `write` through `answerLocked`, where faults may decide the reply, to `executeLocked`
 * and `replyLocked`. One non-recursive mutex guards state, faults, queue and request log, so the
 * methods ending in `Locked` expect it held and must not take it again. A request's header has to
 * be written before its payload.
 */
#include "emulators/razer/RazerBluetoothEmulator.h"

#include <algorithm>
#include <thread>

#include "razer_protocol/BluetoothPayload.h"
#include "razer_protocol/LightingEffect.h"
#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer {

namespace {

using Key = BluetoothCommand::Key;

// Keys of the commands it answers; per-zone lighting commands match on the first three bytes.
constexpr Key isChargingKey{0x05, 0x85, 0x00, 0x01};
constexpr Key stagesKey{0x0B, 0x84, 0x01, 0x00};
constexpr Key setStagesKey{0x0B, 0x04, 0x01, 0x00};
constexpr Key zonesKey{0x10, 0x80, 0x00, 0x01};
constexpr Key idleKey{0x05, 0x84, 0x00, 0x00};
constexpr Key setIdleKey{0x05, 0x04, 0x00, 0x00};
constexpr Key dpiKey{0x0B, 0x81, 0x01, 0x00};
constexpr Key setDPIKey{0x0B, 0x01, 0x01, 0x00};
constexpr Key buttonSlotsKey{0x08, 0x80, 0x01, 0x00};
constexpr std::array<std::uint8_t, 3> brightnessPrefix{0x10, 0x85, 0x01};
constexpr std::array<std::uint8_t, 3> setBrightnessPrefix{0x10, 0x05, 0x01};
constexpr std::array<std::uint8_t, 3> effectPrefix{0x10, 0x83, 0x00};
constexpr std::array<std::uint8_t, 3> setEffectPrefix{0x10, 0x03, 0x00};

// The fourth key byte is left out because it carries the zone id, which `executeLocked` looks up
// separately.
bool hasPrefix(const Key& key, const std::array<std::uint8_t, 3>& prefix) {
    return std::equal(prefix.begin(), prefix.end(), key.begin());
}

Bytes littleEndian(int value) {
    Bytes out;
    wire::appendLittleEndian16(out, value);
    return out;
}

// Low byte first: 1600 is 0x0640, so 0x40 goes to `offset` and 0x06 after it. Bits above the
// sixteenth are dropped, and the caller must make sure `offset + 1` is inside the buffer.
void putLittleEndian(Bytes& bytes, std::size_t offset, int value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Pads to the one length that a set-effect command accepts, so an effect read from the standard
// state can be written back unchanged.
Bytes effectBytes(const LightingEffect& effect) {
    Bytes bytes = effect.parameters();
    bytes.resize(LightingEffect::longestParameters, 0x00);
    return bytes;
}

}  // namespace

RazerBluetoothEmulator::State RazerBluetoothEmulator::State::standard(PeripheralKind kind) {
    State state;
    state.stages.assign(BluetoothPayload::stagesLength, 0x00);
    state.stages[0] = 1;  // active stage id: the mouse runs at its 800 DPI
    // Number of listed stages. The payload still has room for five records, whatever this count
    // says.
    state.stages[1] = 3;
    const int dpis[] = {800, 1600, 3200};
    for (std::size_t i = 0; i < 5; ++i) {
        // Records are 7 bytes after the two leading ones, so they start at 2, 9, 16, 23 and 30.
        // Each holds an id, two 16-bit DPI values and two further bytes.
        const std::size_t at = 2 + 7 * i;
        if (i < 3) {
            state.stages[at] = static_cast<std::uint8_t>(i + 1);
            putLittleEndian(state.stages, at + 1, dpis[i]);
            putLittleEndian(state.stages, at + 3, dpis[i]);
        }
        // The two bytes after each record, used or not, mean something only to the device.
        state.stages[at + 5] = static_cast<std::uint8_t>(0xA0 + i);
        state.stages[at + 6] = 0x0B;
    }
    // The fifth record ends at offset 36, which leaves this single byte to complete the 38.
    state.stages[37] = 0x5A;
    state.dpi = {0x20, 0x03, 0x20, 0x03, 0x07, 0x01};  // 800, 800, two bytes of its own
    state.idleSeconds = 300;
    if (kind == PeripheralKind::mouse) {
        // The zone list and the lighting map are stored independently. A zone missing from the map
        // is answered as an unknown command even if the list names it.
        state.zones = {0x01, 0x04};
        state.lighting[0x01] = Zone{255, effectBytes(LightingEffect::spectrum())};
        state.lighting[0x04] = Zone{128, effectBytes(LightingEffect::fixed({0, 255, 0}))};
    } else {
        state.zones = {0x00};
        state.lighting[0x00] = Zone{200, effectBytes(LightingEffect::wave(40, false))};
    }
    state.charging = 0;
    state.buttonSlots = {0x01, 0x02, 0x03, 0x04, 0x05};
    return state;
}

RazerBluetoothEmulator::RazerBluetoothEmulator() : RazerBluetoothEmulator(Model{}) {}

// `state_` is built from `model_.kind`, not from the moved-from parameter. This relies on `model_`
// being declared before `state_`, since members are initialised in declaration order.
RazerBluetoothEmulator::RazerBluetoothEmulator(Model model,
                                               std::shared_ptr<const MonotonicClock> clock,
                                               Wait wait)
    : model_(std::move(model)),
      clock_(clock ? std::move(clock) : MonotonicClock::system()),
      wait_(wait ? std::move(wait) : Wait([](MonotonicClock::TimePoint until) {
          std::this_thread::sleep_until(until);
      })),
      state_(State::standard(model_.kind)) {}

BluetoothLink RazerBluetoothEmulator::link(const std::shared_ptr<RazerBluetoothEmulator>& device,
                                           bool hasExchange) {
    // The model is const after construction, so it is read here without the lock.
    const Model& model = device->model();
    BluetoothLink link;
    link.identity.name = model.name;
    link.identity.connection = Connection::bluetooth;
    link.identity.kind = model.kind;
    link.identity.isRecognized = false;
    link.identity.product = ProductID{model.vendorID, model.productID};
    // Captures the number by value, so the callback neither keeps the emulator alive nor depends
    // on its lifetime.
    link.batteryPercent = [percent = model.batteryPercent] { return percent; };
    // The link shares ownership of the emulator, which therefore lives as long as the link's
    // exchange does.
    if (hasExchange) link.exchange = device;
    link.services = model.services;
    link.gatt = [hasExchange] {
        return std::vector<std::string>{hasExchange ? "vendor service linked"
                                                    : "vendor service missing"};
    };
    return link;
}

// Replaces the whole set, including rejection counts that earlier requests have partly used up.
void RazerBluetoothEmulator::setFaults(Faults faults) {
    std::lock_guard guard(lock_);
    faults_ = std::move(faults);
    // A zero piece length would keep the loop in `replyLocked` from ever advancing.
    if (faults_.pieceLength == 0) faults_.pieceLength = 1;
}

// The state is taken without checks, which is why `pressDPIButton` tests the length of the stage
// list itself. Queued notifications and a partly written request are left alone.
void RazerBluetoothEmulator::setState(State state) {
    std::lock_guard guard(lock_);
    state_ = std::move(state);
}

RazerBluetoothEmulator::State RazerBluetoothEmulator::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

// From the standard state, a press up finds stage 1 running at index 0, moves to the record at
// offset 9, makes id 2 active and sets the DPI bytes to 40 06 40 06, leaving 07 01 behind them.
void RazerBluetoothEmulator::pressDPIButton(bool isUp) {
    std::lock_guard guard(lock_);
    Bytes& stages = state_.stages;
    if (stages.size() < BluetoothPayload::stagesLength) return;
    // Capped at five so that a larger count byte cannot lead past the last record.
    const std::size_t count = std::min<std::size_t>(stages[1], 5);
    // If ids repeat, the first matching record counts as the running one.
    std::optional<std::size_t> running;
    for (std::size_t i = 0; i < count && !running; ++i)
        if (stages[2 + 7 * i] == stages[0]) running = i;
    if (!running) return;
    if (isUp ? *running + 1 >= count : *running == 0) return;
    const std::size_t next = isUp ? *running + 1 : *running - 1;
    const std::size_t at = 2 + 7 * next;
    stages[0] = stages[at];
    if (state_.dpi.size() < BluetoothPayload::dpiLength)
        state_.dpi.resize(BluetoothPayload::dpiLength, 0x00);
    std::copy_n(stages.begin() + static_cast<std::ptrdiff_t>(at + 1), 4, state_.dpi.begin());
}

std::vector<RazerBluetoothEmulator::Request> RazerBluetoothEmulator::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::size_t RazerBluetoothEmulator::pending() const {
    std::lock_guard guard(lock_);
    return notifications_.size();
}

// Success means only that the bytes were taken: an incomplete request, a dropped fragment and a
// rejected command all return ok. The device's verdict comes through `receive`.
Status RazerBluetoothEmulator::write(ByteView bytes) {
    if (bytes.empty() || bytes.size() > notificationCapacity)
        return fail(PeripheralError::invalidValue);
    std::lock_guard guard(lock_);
    if (!header_) {
        // Only a whole header starts a request; anything else is dropped, as the device does.
        if (bytes.size() != BluetoothCommand::headerLength) return ok();
        header_ = Bytes(bytes.begin(), bytes.end());
        payload_.clear();
        if (faults_.sendsStale) {
            // The id wraps, so a request with id 0 is preceded by a stale header with id 0xFF.
            const auto old = static_cast<std::uint8_t>((*header_)[0] - 1);
            notifications_.push_back({old, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, success});
        }
    } else {
        // While a header is held, every write counts as payload, even one that is exactly 8 bytes
        // long.
        payload_.insert(payload_.end(), bytes.begin(), bytes.end());
    }
    const Bytes& header = *header_;
    const std::size_t length = header[1];
    // A length of 0 completes the request with the header alone. A 38-byte stages payload needs at
    // least two writes, such as 20 and 18 bytes.
    if (payload_.size() < length) return ok();
    // Bytes beyond the announced length are cut off and do not start another request.
    payload_.resize(length);
    // Must be built before `header_` is reset, because `header` refers into it.
    const Request request{header[0],
                          BluetoothCommand({header[4], header[5], header[6], header[7]}, payload_)};
    header_.reset();
    payload_.clear();
    // Logged before answering, so silenced and rejected requests appear in the log too.
    requests_.push_back(request);
    answerLocked(request);
    return ok();
}

Result<Bytes> RazerBluetoothEmulator::receive(Seconds timeout) {
    MonotonicClock::TimePoint deadline;
    {
        std::lock_guard guard(lock_);
        if (!notifications_.empty()) {
            Bytes notification = std::move(notifications_.front());
            notifications_.pop_front();
            return notification;
        }
        // The deadline is computed under the lock but waited for after its release, so other calls
        // are not blocked meanwhile.
        deadline = MonotonicClock::deadline(clock_->now(), timeout);
    }
    // Every notification is sent while a write is answered, so nothing arrives during the wait.
    wait_(deadline);
    return fail(PeripheralError::timeout);
}

// Empties only the notification queue; the request log and any partly written request stay.
void RazerBluetoothEmulator::discardPending() {
    std::lock_guard guard(lock_);
    notifications_.clear();
}

// Faults are tried in a fixed order: silence, rejection, replaced reply. A command caught by one
// of them never reaches `executeLocked`, so it changes no stored state.
void RazerBluetoothEmulator::answerLocked(const Request& request) {
    const Key& key = request.command.key;
    if (faults_.isSilent || faults_.silent.contains(key)) return;
    if (auto rejection = faults_.rejected.find(key); rejection != faults_.rejected.end()) {
        Rejection& r = rejection->second;
        // No count rejects every time. With a count of 2, two requests are rejected and the third
        // falls through to the later checks.
        if (!r.times || *r.times > 0) {
            if (r.times) --*r.times;
            replyLocked(request.id, r.status, Bytes(r.trailing, 0xEE));
            return;
        }
    }
    if (auto replaced = faults_.replies.find(key); replaced != faults_.replies.end()) {
        replyLocked(request.id, success, replaced->second);
        return;
    }
    auto outcome = executeLocked(request.command);
    // An empty `Bytes` is still a success, the usual result of a write; only the status
    // alternative means rejection.
    if (const auto* status = std::get_if<std::uint8_t>(&outcome))
        replyLocked(request.id, *status, {});
    else
        replyLocked(request.id, success, std::get<Bytes>(outcome));
}

void RazerBluetoothEmulator::replyLocked(std::uint8_t id, std::uint8_t status, ByteView payload) {
    // The header has a single byte for the length, so longer payloads are cut to 255 bytes.
    const std::size_t length = std::min<std::size_t>(payload.size(), 0xFF);
    notifications_.push_back({id, static_cast<std::uint8_t>(length), 0, 0, 0, 0, 0, status});
    const std::size_t piece = std::min(faults_.pieceLength, notificationCapacity);
    // With 20-byte pieces, 38 bytes leave as 20 and 18 after the header. An empty payload sends
    // the header alone.
    for (std::size_t at = 0; at < length; at += piece)
        notifications_.emplace_back(
            payload.begin() + static_cast<std::ptrdiff_t>(at),
            payload.begin() + static_cast<std::ptrdiff_t>(std::min(length, at + piece)));
}

// Asked only after a payload has passed its checks, so a lost write still rejects malformed input
// and otherwise reports success.
bool RazerBluetoothEmulator::storesLocked(const Key& key) const {
    return !faults_.lost.contains(key);
}

// Whole keys are compared first, then the zone commands by prefix. Each write validates its
// payload before touching the state, so a rejected one leaves everything as it was.
std::variant<Bytes, std::uint8_t> RazerBluetoothEmulator::executeLocked(
    const BluetoothCommand& command) {
    const Key& key = command.key;
    const Bytes& payload = command.payload;
    const auto clampDPI = [&](int dpi) {
        return faults_.maximumDPI ? std::min(dpi, *faults_.maximumDPI) : dpi;
    };

    if (key == isChargingKey) return Bytes{state_.charging};
    if (key == stagesKey) return state_.stages;
    if (key == zonesKey) return state_.zones;
    if (key == idleKey) return littleEndian(state_.idleSeconds);
    if (key == dpiKey) {
        if (!model_.readsDPI) return unknownCommand;
        return state_.dpi;
    }
    if (key == buttonSlotsKey) return state_.buttonSlots;
    if (key == setDPIKey) {
        if (payload.size() != BluetoothPayload::dpiLength) return malformed;
        if (!storesLocked(key)) return Bytes{};
        // Starts from the full payload so that its last two bytes are kept as written. With a
        // maximum of 1200, a value of 1600 is stored as B0 04. The stage list does not change.
        Bytes stored = payload;
        putLittleEndian(stored, 0, clampDPI(wire::littleEndian16(payload, 0)));
        putLittleEndian(stored, 2, clampDPI(wire::littleEndian16(payload, 2)));
        state_.dpi = stored;
        return Bytes{};
    }
    if (key == setStagesKey) {
        if (payload.size() != BluetoothPayload::stagesLength) return malformed;
        // The active stage must be among the listed ones: the mouse runs at its DPI.
        const std::size_t count = std::min<std::size_t>(payload[1], 5);
        std::optional<std::size_t> running;
        for (std::size_t i = 0; i < count && !running; ++i)
            if (payload[2 + 7 * i] == payload[0]) running = 2 + 7 * i;
        if (!running) return malformed;
        if (!storesLocked(key)) return Bytes{};
        Bytes stored = payload;
        // All five records are clamped, including those beyond the listed count; their ids and
        // trailing bytes stay as sent.
        for (std::size_t i = 0; i < 5; ++i) {
            const std::size_t at = 2 + 7 * i;
            putLittleEndian(stored, at + 1, clampDPI(wire::littleEndian16(payload, at + 1)));
            putLittleEndian(stored, at + 3, clampDPI(wire::littleEndian16(payload, at + 3)));
        }
        state_.stages = stored;
        if (state_.dpi.size() < BluetoothPayload::dpiLength)
            state_.dpi.resize(BluetoothPayload::dpiLength, 0x00);
        // Copied from the clamped list, so the running DPI matches what a later stages read
        // returns.
        std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(*running + 1), 4,
                    state_.dpi.begin());
        return Bytes{};
    }
    if (key == setIdleKey) {
        if (payload.size() != 2) return malformed;
        if (!storesLocked(key)) return Bytes{};
        const int seconds = wire::littleEndian16(payload, 0);
        state_.idleSeconds = faults_.idleLimits ? faults_.idleLimits->clamp(seconds) : seconds;
        return Bytes{};
    }

    // May be the end iterator, so it must not be dereferenced before the check below.
    const auto zone = state_.lighting.find(key[3]);
    const bool isLighting = hasPrefix(key, brightnessPrefix) || hasPrefix(key, effectPrefix) ||
                            hasPrefix(key, setBrightnessPrefix) || hasPrefix(key, setEffectPrefix);
    if (!isLighting) return unknownCommand;
    if (zone == state_.lighting.end()) return unknownCommand;
    if (hasPrefix(key, brightnessPrefix)) return Bytes{zone->second.brightness};
    if (hasPrefix(key, effectPrefix)) return zone->second.effect;
    if (hasPrefix(key, setBrightnessPrefix)) {
        if (payload.size() != 1) return malformed;
        if (storesLocked(key))
            zone->second.brightness = faults_.maximumBrightness
                                          ? std::min(payload[0], *faults_.maximumBrightness)
                                          : payload[0];
        return Bytes{};
    }
    // Set effect: the parameters, zero-filled to 10 bytes.
    if (payload.size() != LightingEffect::longestParameters ||
        !LightingEffect::fromParameters(payload))
        return malformed;
    // Only the set-effect prefix can get this far, as the other three lighting prefixes have
    // already returned.
    if (storesLocked(key)) zone->second.effect = payload;
    return Bytes{};
}

}  // namespace cobaltine::razer
