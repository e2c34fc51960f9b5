/*
 * Answers identity and battery queries for a Swarm II mouse and supplies the reads and the
 * verified write that settings code builds on. A static table holds the known models, and a
 * factory builds the mouse for the cable or the receiver path and gives it one link. status() and
 * profiles() first call settle(), so a write whose check found the mouse asleep is resolved before
 * new values are trusted; sensor() gets the same by going through profiles(). apply() starts that
 * cycle by leaving its undo message and its check in unsettled_. The last decoded status, the slot
 * count of an unknown model and the pending check are kept in the object between calls.
 */
#include "turtle_beach_device/Swarm2Mouse.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "peripherals/EnumNames.h"
#include "turtle_beach_device/protocol/Swarm2.h"

namespace cobaltine::turtlebeach {

using Swarm2::Selector;

namespace {

namespace swarm2Mouse {

// The factory in profile() looks for feature reports on this collection to tell the cable from the
// receiver.
constexpr HIDUsage cableFeature{0xFF00, 0x01};

// Two lowercase digits per byte, separated by spaces: the bytes 0x05 and 0xA0 give "05 a0".
std::string hex(ByteView bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

}  // namespace swarm2Mouse

}  // namespace

// Built on the first call and copied into both entries of models(). The number of labels matters
// beyond display: count() returns it as the slot count, and buttons() derives its read size from
// that.
const Swarm2Mouse::Model& Swarm2Mouse::burst2Pro() {
    static const Model model{
        .name = {"Burst II Pro",
                 Provenance::documentation(
                     "the maker's product page, https://www.turtlebeach.com/products/burst-ii-pro")},
        .range = {DPIRange::make(50, {{30000, 50}}),
                  Provenance::hardware("every step written and read back")},
        .rates = {{1000, 2000, 4000, 8000}, Provenance::hardware("each rate set and measured")},
        .angles = {ClosedRange{-30, 30},
                   Provenance::thirdParty("a configuration tool's source")},
        .debounce = {ClosedRange{0, 10}, Provenance::hardware("each value written and read back")},
        .idle = {ClosedRange{1, 30}, Provenance::thirdParty("a configuration tool's source")},
        .labels = {{SlotLabel::left, SlotLabel::right, SlotLabel::wheelClick, SlotLabel::scrollUp,
                    SlotLabel::scrollDown, SlotLabel::forward, SlotLabel::back,
                    SlotLabel::dpiCycle},
                   Provenance::hardware("each button pressed and its record read back")},
        .memory = {0x5027, Provenance::hardware("receiver and cable reach the same memory")},
        .bluetooth = {0x5028, Provenance::hardware("seen paired over Bluetooth LE")},
    };
    return model;
}

// Both product ids, cable and receiver, lead to equal copies of one model, so a lookup by either
// gives the same limits and the same memory product.
const std::map<int, Swarm2Mouse::Model>& Swarm2Mouse::models() {
    static const std::map<int, Model> table{{0x5027, burst2Pro()}, {0x5029, burst2Pro()}};
    return table;
}

const std::map<int, BluetoothModel>& Swarm2Mouse::bluetoothModels() {
    static const std::map<int, BluetoothModel> table = [] {
        std::map<int, BluetoothModel> list;
        // Two products can name the same Bluetooth id, as 0x5027 and 0x5029 both give 0x5028.
        // emplace keeps the first entry and ignores the second, so the list holds one 0x5028.
        for (const auto& [product, model] : models())
            if (model.bluetooth.value)
                list.emplace(*model.bluetooth.value,
                             BluetoothModel{model.name.value, PeripheralKind::mouse});
        return list;
    }();
    return table;
}

const std::vector<std::string>& Swarm2Mouse::brands() {
    // The stored text carries a trailing space, trimmed here.
    static const std::vector<std::string> list{"Turtle Beach"};
    return list;
}

const FeatureProfile& Swarm2Mouse::profile() {
    static const FeatureProfile value(
        "turtlebeach-swarm2", vendorID, std::nullopt, HIDUsage{0xFF01, 0x01}, Swarm2::format(),
        Swarm2::events(), false,
        [](std::shared_ptr<FeatureExchange> exchange, DeviceCandidate candidate,
           HIDInterface interface, std::shared_ptr<OriginalStore> originals)
            -> std::shared_ptr<Peripheral> {
            // The receiver declares no feature report on the cable's 0xFF00:1 collection.
            const bool byReceiver = interface.featureReports(swarm2Mouse::cableFeature).empty();
            // The pause, clock and schedule are left at the constructor's defaults.
            return std::make_shared<Swarm2Mouse>(std::move(exchange), byReceiver,
                                                 candidate.productID, candidate.name,
                                                 candidate.serialNumber, std::move(originals));
        });
    return value;
}

// A null clock falls back to the system clock, so clock_ can be read without a check.
Swarm2Mouse::Swarm2Mouse(std::shared_ptr<FeatureExchange> exchange, bool byReceiver,
                         int productID, const std::string& name, std::string unit,
                         std::shared_ptr<OriginalStore> originals, Swarm2Link::Pause pause,
                         std::shared_ptr<const MonotonicClock> clock,
                         Swarm2Link::Schedule schedule)
    : readings_(std::make_shared<ReadingNotes>()),
      productID_(productID),
      listedName_(PeripheralIdentity::modelName(name, brands())),
      unit_(std::move(unit)),
      originals_(std::move(originals)),
      clock_(clock ? std::move(clock) : MonotonicClock::system()) {
    // Assigned in the body because members are initialised in declaration order and link_ is
    // declared before clock_: in the initialiser list it would be given a clock that does not
    // exist yet. byReceiver() goes through link_, so it must not be called before this point.
    link_ = Swarm2Link::make(byReceiver ? Swarm2Link::Path::receiver() : Swarm2Link::Path::cable(),
                             std::move(exchange), readings_, std::move(pause), clock_,
                             std::move(schedule));
}

// Null for a product outside the table. Otherwise the pointer leads into a static map and stays
// valid after this object is gone.
const Swarm2Mouse::Model* Swarm2Mouse::model() const {
    const auto found = models().find(productID_);
    return found == models().end() ? nullptr : &found->second;
}

PeripheralIdentity Swarm2Mouse::identity(std::optional<std::string> firmware) const {
    const Model* known = model();
    UnitKey unit(vendorID, productID_, unit_);
    // Copied out first, because the key itself is moved into the result below.
    auto serial = unit.serial;
    return PeripheralIdentity{
        .name = known ? known->name.value : listedName_,
        .connection = byReceiver() ? Connection::wireless : Connection::wired,
        .firmware = std::move(firmware),
        .serialNumber = std::move(serial),
        .kind = PeripheralKind::mouse,
        .isRecognized = known != nullptr,
        .product = ProductID{vendorID, productID_},
        .unit = std::move(unit),
    };
}

// Goes to the mouse each time, unlike battery(), since the firmware text comes from a fresh status
// reply.
Result<PeripheralIdentity> Swarm2Mouse::identify() {
    link_->resetQuiet();
    const auto read = status();
    if (!read) return fail(read.error());
    return identity(read->firmware);
}

Result<std::optional<BatteryStatus>> Swarm2Mouse::battery() {
    // Through the receiver, a recent status answers without a new read while no session is open.
    // The age test is strict: with a limit of 60 s, a status 59 s old is used and one exactly 60 s
    // old is read again. The cable has no relay, so it takes the read below.
    if (const auto& relay = link_->path().relay; relay && seen_ && !link_->isSessionOpen() &&
                                                 clock_->now() - seen_->at < relay->statusAge)
        return seen_->status.battery;
    const auto read = status();
    if (!read) return fail(read.error());
    return read->battery;
}

// Empty on the cable and where the exchange has no event source. Otherwise the four settings share
// one answer: available, or needing whatever the exchange reports as missing.
std::map<Stored, Means> Swarm2Mouse::means() {
    if (!byReceiver() || !link_->exchange().hasEvents()) return {};
    const auto missing = link_->exchange().missing();
    const Means means = missing ? Means::needs(*missing) : Means::available();
    return {{Stored::rate, means},
            {Stored::sensor(SensorSetting::motionSync), means},
            {Stored::activeProfile, means},
            {Stored::powerSwitch(PowerSwitch::saving), means}};
}

std::set<Stored> Swarm2Mouse::transient() {
    return {Stored::powerSwitch(PowerSwitch::saving)};
}

// Finishes a write that apply() could not check. Either the wanted or the old value is accepted,
// since both are known states; a third value is answered with the undo message and a second look.
Status Swarm2Mouse::settle() {
    if (!unsettled_) return ok();
    // Taken out before the check runs: a look that reads through status() or profiles() comes back
    // into settle(), which must then find nothing pending and return at once instead of recursing.
    Pending pending = std::move(*unsettled_);
    unsettled_.reset();
    auto run = [&]() -> Status {
        const auto seen = pending.look();
        if (!seen) return fail(seen.error());
        if (*seen != Seen::other) return ok();
        // Only an unreachable mouse stops here. Any other send error is passed over, because the
        // next look shows whether the old value is back.
        if (const Status sent = link_->send({pending.undo});
            !sent && isUnreachable(sent.error()))
            return sent;
        const auto again = pending.look();
        if (!again && isUnreachable(again.error())) return fail(again.error());
        // After the undo only the old value counts as success; any other value, or a look that
        // fails for another reason, ends as damaged.
        if (again && *again == Seen::before) return ok();
        return fail(PeripheralError::damaged);
    };
    const Status done = run();
    // Kept for the next read only while the mouse cannot be reached. A damaged result drops the
    // pending check, so it is reported once and does not block later reads.
    if (!done && isUnreachable(done.error())) unsettled_ = std::move(pending);
    return done;
}

Result<Swarm2::Status> Swarm2Mouse::status() {
    if (const Status settled = settle(); !settled) return fail(settled.error());
    const auto reply = link_->read(Selector::status, 0);
    if (!reply) return fail(reply.error());
    const auto decoded = Swarm2::Status::fromReply(*reply);
    if (!decoded) return fail(PeripheralError::invalidResponse);
    // Recorded only after a reply decodes, so a failed read leaves the earlier sighting and its
    // time untouched for battery().
    seen_ = Sighting{*decoded, clock_->now()};
    return *decoded;
}

Result<Swarm2::Profiles> Swarm2Mouse::profiles() {
    if (const Status settled = settle(); !settled) return fail(settled.error());
    const auto reply = link_->read(Selector::profile, 0);
    if (!reply) return fail(reply.error());
    const auto decoded = Swarm2::Profiles::fromReply(*reply);
    if (!decoded) return fail(PeripheralError::invalidResponse);
    return *decoded;
}

Result<Swarm2::Sensor> Swarm2Mouse::sensor() {
    const auto blocks = profiles();
    if (!blocks) return fail(blocks.error());
    // The record is read per profile, so the active index is fetched anew each time and also
    // handed to the decoder.
    const auto reply = link_->read(Selector::sensor, blocks->active());
    if (!reply) return fail(reply.error());
    const auto decoded = Swarm2::Sensor::fromReply(*reply, blocks->active());
    if (!decoded) return fail(PeripheralError::invalidResponse);
    return *decoded;
}

// A known model answers from its labels without any read. For others the larger of the two tables'
// record counts is used: 8 buttons and 6 layer records give 8. Only a full success is cached, so a
// failure is tried again on the next call.
Result<int> Swarm2Mouse::count() {
    if (const Model* known = model()) return static_cast<int>(known->labels.value.size());
    if (counted_) return *counted_;
    const auto blocks = profiles();
    if (!blocks) return fail(blocks.error());
    const auto base = link_->records(Selector::buttons, blocks->active());
    if (!base) return fail(base.error());
    const auto layer = link_->records(Selector::layer, blocks->active());
    if (!layer) return fail(layer.error());
    counted_ = std::max(*base, *layer);
    return *counted_;
}

Result<Swarm2::Buttons> Swarm2Mouse::buttons(int profile, bool isLayer) {
    const auto slots = count();
    if (!slots) return fail(slots.error());
    // With 8 slots the size asked for is 4 × 8 + 5 = 37.
    const auto reply =
        link_->read(isLayer ? Selector::layer : Selector::buttons, profile, 4 * *slots + 5);
    if (!reply) return fail(reply.error());
    auto decoded = Swarm2::Buttons::fromReply(*reply, profile, isLayer);
    if (!decoded) return fail(PeripheralError::invalidResponse);
    return std::move(*decoded);
}

Status Swarm2Mouse::apply(const Swarm2::Message& message, const Swarm2::Message& undo,
                          std::function<Result<Seen>()> look) {
    const Status sent = link_->send({message});
    // Looks even when the send failed, because a failed send does not prove that the mouse kept
    // its old value.
    const auto seen = look();
    // Neither outcome can be told yet, so the undo and the look are stored for settle(). The
    // caller gets asleep, not success.
    if (!seen && seen.error() == PeripheralError::asleep) {
        unsettled_ = Pending{undo, std::move(look)};
        return fail(PeripheralError::asleep);
    }
    std::optional<PeripheralError> error;
    if (!sent)
        error = sent.error();
    else if (!seen)
        error = seen.error();
    // The result when the old value stands: the send's error first, then the look's, and
    // unverified when both worked but the wanted value did not hold.
    auto kept = [&error]() -> Status { return fail(error.value_or(PeripheralError::unverified)); };
    if (seen && *seen == Seen::wanted && sent) return ok();
    if (seen && *seen == Seen::before) return kept();
    (void)link_->send({undo});
    // Reached for a third value, for a failed look, and for the wanted value after a failed send.
    // The undo's own result is ignored because this look decides. For example, with 800 before and
    // 1600 wanted, a read of 1200 sends the undo; reading 800 then gives unverified, and anything
    // else gives damaged.
    const auto again = look();
    if (again && *again == Seen::before) return kept();
    return fail(PeripheralError::damaged);
}

PersistentStore Swarm2Mouse::memory() const {
    // A cable's usable serial tells two mice apart; through the receiver no serial names the
    // mouse.
    return memory(byReceiver() ? std::nullopt : std::optional<std::string_view>(unit_));
}

PersistentStore Swarm2Mouse::memory(std::optional<std::string_view> serial) const {
    // Without an original store the result is a store built on nothing, so callers still receive
    // an object.
    if (!originals_) return PersistentStore(std::nullopt);
    const Model* known = model();
    // Product 0x5029 is filed under 0x5027, the memory it shares with the cable; an unknown
    // product is filed under its own id.
    const int product = known ? known->memory.value : productID_;
    return PersistentStore(
        UnitOriginals(originals_, "swarm2", UnitKey(vendorID, product, serial), {}));
}

// Collects what can be read as text. A failed read becomes a line with its error, and the lines
// gathered so far are returned even when reading stops early.
std::vector<std::string> Swarm2Mouse::report() {
    using swarm2Mouse::hex;
    std::vector<std::string> lines{fmt::format("swarm2 product {:x} path {}", productID_,
                                               byReceiver() ? "receiver" : "cable")};
    // A line's failure; after a transport failure or a timeout no further line is read.
    auto ends = [](PeripheralError error) {
        return error == PeripheralError::transport || error == PeripheralError::timeout;
    };
    // Adds one line and returns true when the caller should stop reading.
    auto line = [&](std::string_view name, const Result<Bytes>& bytes) {
        lines.push_back(bytes ? fmt::format("swarm2 {} {}", name, hex(*bytes))
                              : fmt::format("swarm2 {} -> {}", name, toText(bytes.error())));
        return !bytes && ends(bytes.error());
    };
    for (const Selector selector : {Selector::status, Selector::profile, Selector::sensor,
                                    Selector::debounce, Selector::idle}) {
        Result<Bytes> bytes = fail(PeripheralError::failure);
        if (selector == Selector::sensor) {
            const auto blocks = profiles();
            bytes = blocks ? link_->read(Selector::sensor, blocks->active())
                           : Result<Bytes>(fail(blocks.error()));
        } else {
            // The selectors other than the sensor are read with profile 0.
            bytes = link_->read(selector, 0);
        }
        if (line(toText(selector), bytes)) return lines;
    }
    for (const bool isLayer : {false, true}) {
        Result<Bytes> bytes = fail(PeripheralError::failure);
        // The active profile is read again for each table, so a switch between the two passes is
        // followed.
        const auto blocks = profiles();
        if (!blocks) {
            bytes = fail(blocks.error());
        } else if (const auto table = buttons(blocks->active(), isLayer); !table) {
            bytes = fail(table.error());
        } else {
            bytes = table->bytes();
        }
        if (line(isLayer ? "layer" : "buttons", bytes)) return lines;
    }
    return lines;
}

}  // namespace cobaltine::turtlebeach
