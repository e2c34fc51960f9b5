/*
 * Builds the brand's driver catalogue: static tables that describe its devices, plus the factories
 * that turn a found device into a Peripheral. The tables carry the factories as callbacks, so
 * building the catalogue opens no device; a factory runs only when its callback is called. One
 * path makes a Channel over a control transport, another a LampArray over a feature transport, and
 * a third starts from a Bluetooth link. Both public functions build their table on first call and
 * return the same object afterwards.
 */
#include "razer_device/RazerCatalog.h"

#include <string>
#include <string_view>

#include "peripherals/contract/BluetoothBatteryDevice.h"
#include "peripherals/contract/BluetoothLink.h"
#include "peripherals/lamparray/LampArray.h"
#include "razer_device/Channel.h"
#include "razer_device/RazerBluetoothMouse.h"
#include "razer_protocol/KnownModel.h"
#include "razer_protocol/Report.h"

namespace cobaltine::razer {

namespace {

// Cannot report a failure, unlike makeLamps, whose result can carry an error.
std::shared_ptr<Peripheral> makeChannel(std::shared_ptr<ControlTransport> transport,
                                        DeviceCandidate candidate,
                                        std::shared_ptr<OriginalStore> originals) {
    // `candidate` is this function's own copy, so its name can be moved out; the product ID is a
    // separate member, so the order in which the arguments are evaluated does not matter.
    return std::make_shared<Channel>(std::move(transport), candidate.productID,
                                     std::move(candidate.name), std::move(originals));
}

// The candidate's name without the " - USB" the headset appends, and without the brand.
std::string lampsName(std::string name) {
    static constexpr std::string_view suffix = " - USB";
    // Removes the suffix wherever it stands, not only at the end. The search resumes at the cut,
    // so repeats go too: "X - USB - USB" is cut at 1 to "X - USB", then at 1 again to "X".
    for (auto at = name.find(suffix); at != std::string::npos; at = name.find(suffix, at))
        name.erase(at, suffix.size());
    return PeripheralIdentity::modelName(name, {"Razer"});
}

AnyResult<std::shared_ptr<Peripheral>> makeLamps(std::shared_ptr<FeatureTransport> transport,
                                                 DeviceCandidate candidate,
                                                 HIDInterface interface) {
    // None for a product ID the table lacks. That is no error here: the lamps are still made, with
    // no connection given.
    const auto model = KnownModel::make(candidate.productID);
    // When the interface yields no report set of its own, the fixed one stands in, so this step
    // alone does not reject the device.
    auto device = LampArray::make(
        std::move(transport), LampArray::Reports::in(interface).value_or(LampArray::Reports::fixed),
        lampsName(candidate.name), KnownModel::knows(candidate.productID),
        ProductID{candidate.vendorID, candidate.productID},
        model ? std::optional(model->connection) : std::nullopt, true);
    if (!device) return std::unexpected(device.error());
    // Converts to the base pointer explicitly, as the result type holds a Peripheral and not the
    // type LampArray::make gives.
    return std::shared_ptr<Peripheral>(std::move(*device));
}

// Never returns null: a link that the vendor driver cannot serve still gets a battery-only device.
std::shared_ptr<Peripheral> makeBluetooth(const BluetoothLink& link) {
    if (RazerBluetoothMouse::kinds().contains(link.identity.kind)) {
        // Null when the link has no exchange over the vendor service, even for a fitting kind;
        // control then falls through to the battery device. `link` is a const reference and is not
        // moved from, so it is still whole for that.
        if (auto mouse = RazerBluetoothMouse::make(link)) return mouse;
    }
    return std::make_shared<BluetoothBatteryDevice>(link);
}

std::map<int, BluetoothModel> bluetoothModels() {
    std::map<int, BluetoothModel> models;
    // The key is the product ID alone, although the profile lists two vendor IDs. `emplace` keeps
    // the first entry should an ID repeat.
    for (const auto& [productID, kind] : KnownModel::bluetoothKinds())
        models.emplace(productID, BluetoothModel{.name = std::nullopt, .kind = kind});
    return models;
}

ControlProfile controlProfile() {
    return ControlProfile{.id = "razer",
                          .vendorID = Channel::vendorID,
                          .reportLength = static_cast<int>(Report::length),
                          .anchor = HIDUsage{0x01, 0x02},
                          .lampUsage = HIDUsage{0x59, 0x01},
                          .fallbackName = "Razer",
                          .make = makeChannel,
                          .lamps = makeLamps};
}

// Vendor ID comes before product ID; both are plain ints, so swapping them would compile
// unnoticed.
TestedDevice tested(std::string name, int vendorID, int productID, PeripheralKind kind,
                    Connection connection, std::string note) {
    return TestedDevice(std::move(name), ProductID{vendorID, productID}, kind, connection,
                        Provenance::hardware(std::move(note)));
}

// One model may appear several times, since its product ID changes with the connection: the Naga
// V3 Pro is 0x00E8 through its receiver, 0x00E7 on the cable and 0x00E9 over Bluetooth, there
// under another vendor ID as well.
std::vector<ProtocolEntry> protocols() {
    // Built from the same constant as the profile's service, so the label shown and the service
    // used cannot drift apart.
    const std::string gatt = std::string("GATT ") + bluetoothServiceUUID;
    return {
        ProtocolEntry(
            "Razer HID", "Razer", std::nullopt, {PeripheralKind::mouse, PeripheralKind::keyboard},
            {Connection::wired, Connection::wireless},
            {
                tested("Naga V3 Pro", 0x1532, 0x00E8, PeripheralKind::mouse, Connection::wireless,
                       "internal test notes: through its receiver"),
                tested("Naga V3 Pro", 0x1532, 0x00E7, PeripheralKind::mouse, Connection::wired,
                       "internal test notes: on the cable, only the brightness tried"),
                tested("Viper V4 Pro", 0x1532, 0x00E6, PeripheralKind::mouse, Connection::wireless,
                       "internal test notes: through its receiver"),
                tested("Naga Pro", 0x1532, 0x0090, PeripheralKind::mouse, Connection::wireless,
                       "internal test notes: through its receiver"),
                tested("Huntsman V3 Pro Tenkeyless 8KHz", 0x1532, 0x02E6, PeripheralKind::keyboard,
                       Connection::wired, "internal test notes: on the cable"),
                tested("Huntsman V3 Pro 8KHz", 0x1532, 0x02CF, PeripheralKind::keyboard,
                       Connection::wired, "internal test notes: on the cable"),
            }),
        ProtocolEntry("Razer BLE", "Razer", gatt, {PeripheralKind::mouse, PeripheralKind::keyboard},
                      {Connection::bluetooth},
                      {
                          tested("Naga V3 Pro", 0x068E, 0x00E9, PeripheralKind::mouse,
                                 Connection::bluetooth, "internal test notes: over Bluetooth LE"),
                          tested("Naga Pro", 0x1532, 0x0092, PeripheralKind::mouse,
                                 Connection::bluetooth, "internal test notes: over Bluetooth LE"),
                      }),
        ProtocolEntry("HID LampArray", "USB-IF", "HID 59:01",
                      {PeripheralKind::keyboard, PeripheralKind::mouse, PeripheralKind::headset},
                      {Connection::wired, Connection::wireless},
                      {
                          tested("Barracuda V2 Pro", 0x1532, 0x0593, PeripheralKind::headset,
                                 Connection::wired, "internal test notes: on the cable"),
                      }),
    };
}

}  // namespace

const BluetoothProfile& bluetoothProfile() {
    // A function-local static is initialised once, even with concurrent first calls, and the
    // reference returned stays valid until the program's statics are destroyed.
    static const BluetoothProfile profile{
        .manufacturers = {"Razer"},
        .vendorIDs = {0x068E, Channel::vendorID},
        .models = bluetoothModels(),
        .service = BluetoothService{.service = bluetoothServiceUUID,
                                    .write = bluetoothWriteUUID,
                                    .notify = bluetoothNotifyUUID},
        .make = makeBluetooth,
    };
    return profile;
}

const DriverCatalog& driverCatalog() {
    // Building this calls bluetoothProfile(), which completes its own static first. Nothing called
    // from here may call driverCatalog() in turn: re-entering a static's initialisation is
    // undefined behaviour.
    static const DriverCatalog catalog{
        .brand = "Razer",
        .profiles = {},
        .controls = {controlProfile()},
        .features = {},
        .usages = {},
        .classic = {},
        .bluetooth = bluetoothProfile(),
        .system = std::nullopt,
        .protocols = protocols(),
    };
    return catalog;
}

}  // namespace cobaltine::razer
