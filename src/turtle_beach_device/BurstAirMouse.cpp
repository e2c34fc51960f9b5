/*
 * Builds the device object for one mouse that can be reached over three connections, and does its
 * basic reads. Each feature profile's creator passes the candidate's product id to the
 * constructor, which looks it up in the static model table and gives the link the matching path.
 * An id outside the table leaves the link without a path, and identify() and battery() then answer
 * without touching the device. Reads of blocks go through the link, and profiles() and sensor()
 * check the bytes before handing them on, so the setting code can index into them directly.
 */
#include "turtle_beach_device/BurstAirMouse.h"

#include "turtle_beach_device/protocol/BurstAirSensor.h"
#include "turtle_beach_device/protocol/BurstAirStatus.h"

namespace cobaltine::turtlebeach {

using BurstAir::Block;

namespace {

// The link path of a connection.
BurstAirLink::Path burstAirPath(Connection connection) {
    // Bluetooth leaves the switch and takes the return below, which also gives the function a
    // result for a value outside the enumeration.
    switch (connection) {
        case Connection::wired:
            return BurstAirLink::Path::cable();
        case Connection::wireless:
            return BurstAirLink::Path::receiver();
        case Connection::bluetooth:
            break;
    }
    return BurstAirLink::Path::lowEnergy();
}

// The three products differ only in their connection here. They share memory 0x5002, so originals
// and journal entries filed while the mouse was on the cable are found again when it is on the
// receiver or on Bluetooth LE.
BurstAirMouse::Model burstAirModel(Sourced<Connection> connection) {
    return BurstAirMouse::Model{
        .name = {"Burst II Air", Provenance::hardware("the name the mouse gives over USB")},
        .connection = std::move(connection),
        .range = {DPIRange::make(50, {{26000, 50}}),
                  Provenance::thirdParty("the maker's published sensor range")},
        .debounce = {ClosedRange{0, 10}, Provenance::thirdParty("the maker's published range")},
        .labels = {{SlotLabel::left, SlotLabel::right, SlotLabel::wheelClick, SlotLabel::scrollUp,
                    SlotLabel::scrollDown, SlotLabel::forward, SlotLabel::back,
                    SlotLabel::dpiCycle},
                   Provenance::hardware("each button pressed and its record read back")},
        .memory = {0x5002, Provenance::hardware(
                               "the same blocks read over the cable and through the receiver")},
    };
}

}  // namespace

const std::map<int, BurstAirMouse::Model>& BurstAirMouse::models() {
    // A function-local static is initialised once even when several threads arrive together, which
    // matters because listing() may be called from any thread and ends up here. The table is never
    // changed afterwards, so the pointers model() hands out stay valid.
    static const std::map<int, Model> table{
        {0x5002, burstAirModel({Connection::wired, Provenance::hardware("seen on the cable")})},
        {0x5004, burstAirModel({Connection::wireless,
                                Provenance::thirdParty("the receiver's product id as published")})},
        {0x5003, burstAirModel({Connection::bluetooth,
                                Provenance::hardware("seen paired over Bluetooth LE")})},
    };
    return table;
}

const FeatureProfile& BurstAirMouse::profile() {
    static const FeatureProfile value(
        "turtlebeach-burstair", vendorID, std::nullopt, HIDUsage{0xFF00, 0x01}, BurstAir::format(),
        BurstAir::events(), false,
        [](std::shared_ptr<FeatureExchange> exchange, DeviceCandidate candidate, HIDInterface,
           std::shared_ptr<OriginalStore> originals) -> std::shared_ptr<Peripheral> {
            // Pause and clock are left to the constructor's defaults. The product id decides the
            // link path, so this same creator serves both the cable and the receiver.
            return std::make_shared<BurstAirMouse>(std::move(exchange), candidate.productID,
                                                   candidate.name, std::move(originals));
        });
    return value;
}

const FeatureProfile& BurstAirMouse::lowEnergy() {
    // Differs from profile() in its report format and in having no event format, since there is no
    // event channel on this connection.
    static const FeatureProfile value(
        "turtlebeach-burstair-ble", vendorID, std::nullopt, HIDUsage{0xFF00, 0x01},
        BurstAir::LowEnergy::format(), std::nullopt, true,
        [](std::shared_ptr<FeatureExchange> exchange, DeviceCandidate candidate, HIDInterface,
           std::shared_ptr<OriginalStore> originals) -> std::shared_ptr<Peripheral> {
            return std::make_shared<BurstAirMouse>(std::move(exchange), candidate.productID,
                                                   candidate.name, std::move(originals));
        });
    return value;
}

BurstAirMouse::BurstAirMouse(std::shared_ptr<FeatureExchange> exchange, int productID,
                             const std::string& name, std::shared_ptr<OriginalStore> originals,
                             BurstAirLink::Pause pause, std::shared_ptr<const MonotonicClock> clock)
    : readings_(std::make_shared<ReadingNotes>()),
      productID_(productID),
      listedName_(PeripheralIdentity::modelName(name, {"Turtle Beach"})),
      originals_(std::move(originals)) {
    // The link is built in the body and not in the initialiser list because its path depends on
    // model(), which reads productID_. The readings must exist before it, as the link is given a
    // reference to them.
    std::optional<BurstAirLink::Path> path;
    if (const Model* known = model()) path = burstAirPath(known->connection.value);
    link_ = std::make_shared<BurstAirLink>(path, std::move(exchange), *readings_, std::move(pause),
                                           std::move(clock));
}

const BurstAirMouse::Model* BurstAirMouse::model() const {
    const auto found = models().find(productID_);
    return found == models().end() ? nullptr : &found->second;
}

// The unit key is made from the product id in use, not from the model's memory id, so the same
// mouse has different keys on the cable (0x5002) and the receiver (0x5004). Only store() maps both
// to one.
PeripheralIdentity BurstAirMouse::identity(std::optional<std::string> firmware) const {
    const Model* known = model();
    return PeripheralIdentity{
        .name = known ? known->name.value : listedName_,
        .connection = known ? std::optional(known->connection.value) : std::nullopt,
        .firmware = std::move(firmware),
        .serialNumber = std::nullopt,
        .kind = PeripheralKind::mouse,
        .isRecognized = known != nullptr,
        .product = ProductID{vendorID, productID_},
        .unit = UnitKey(vendorID, productID_, std::nullopt),
    };
}

Result<PeripheralIdentity> BurstAirMouse::identify() {
    // A product without a path is still identified, by its listed name and without firmware, where
    // a block read would fail with `notSupported`.
    if (!link_->path()) return identity(std::nullopt);
    auto status = link_->read(Block::status, 0, 0);
    if (!status) return fail(status.error());
    return identity(BurstAir::Status(*status).firmware);
}

Result<std::optional<BatteryStatus>> BurstAirMouse::battery() {
    // No path counts as "no battery known", not as an error.
    if (!link_->path()) return std::nullopt;
    auto status = link_->read(Block::status, 0, 0);
    if (!status) return fail(status.error());
    return BurstAir::Status(*status).battery;
}

Means BurstAirMouse::noticeMeans() {
    if (const auto missing = link_->exchange().missing()) return Means::needs(*missing);
    return Means::available();
}

ChangeNotice BurstAirMouse::announces() {
    return ChangeNotice{{Capability::pointer, Capability::profiles, Capability::rate}, false};
}

Result<BurstAir::Profiles> BurstAirMouse::profiles() {
    auto bytes = link_->read(Block::profile, 0, 0);
    if (!bytes) return fail(bytes.error());
    const auto profiles = BurstAir::Profiles::make(*bytes);
    if (!profiles) return fail(PeripheralError::invalidResponse);
    return *profiles;
}

Result<Bytes> BurstAirMouse::sensor(int profile) {
    // Checked before the cast below, which would turn 256 into profile 0 and -1 into 255. The
    // bound is the fixed limit and not the mouse's current count, so no extra read is needed.
    if (profile < 0 || profile >= BurstAir::Profiles::limit)
        return fail(PeripheralError::invalidValue);
    auto bytes = link_->read(Block::sensor, static_cast<std::uint8_t>(profile), 1);
    if (!bytes) return fail(bytes.error());
    // Callers index the returned bytes without checking their length, for example at 38 for the
    // rate, so a block that fails this test must not get past here.
    if (!BurstAir::Sensor::make(*bytes)) return fail(PeripheralError::invalidResponse);
    return bytes;
}

}  // namespace cobaltine::turtlebeach
