/*
 * Builds the fixed data by which Corsair devices are matched and described: the HID profile, the
 * table of models, the receiver ids and the Bluetooth profile. Each table is a function-local
 * static, made on the first call and then handed out by const reference. The receiver set is
 * merged from receiverLists() and the Bluetooth models are picked out of models(), so changes
 * belong in those two sources. driverCatalog() joins the HID profile, the Bluetooth profile and
 * the protocol entries. The factory make() looks a candidate's product id up in the same tables to
 * tell the new CorsairPeripheral what it is dealing with.
 */
#include "corsair_device/CorsairCatalog.h"

#include <chrono>
#include <thread>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/CorsairKeyboards.h"

namespace cobaltine::corsair {

namespace corsaircatalog {

// The provenance is fixed to hardware, so a row made here claims that the device was tested in
// hand over that connection.
TestedDevice tested(std::string name, int productID, PeripheralKind kind, Connection connection,
                    std::string note) {
    return TestedDevice(std::move(name), ProductID{CorsairPeripheral::vendorID, productID}, kind,
                        connection, Provenance::hardware(std::move(note)));
}

// Every entry made here gets the same kinds and connections, whichever devices are listed under
// it.
ProtocolEntry entry(std::string name, std::vector<TestedDevice> devices) {
    return ProtocolEntry(std::move(name), "Corsair", "HID FF42:01",
                         {PeripheralKind::mouse, PeripheralKind::keyboard},
                         {Connection::wired, Connection::wireless}, std::move(devices));
}

// A tested device carries a single connection, so a product tested on the cable and through its
// receiver appears twice under the same product id.
std::vector<ProtocolEntry> protocols() {
    using K = PeripheralKind;
    using C = Connection;
    const std::string cable = "internal test notes: on the cable";
    const std::string receiver = "internal test notes: through its receiver";
    return {
        entry("Bragi",
              {
                  tested("SABRE v3 PRO WIRELESS", 0x2B43, K::mouse, C::wireless, receiver),
                  tested("NIGHTSWORD v2 WIRELESS", 0x2B1C, K::mouse, C::wired, cable),
                  tested("NIGHTSWORD v2 WIRELESS", 0x2B1C, K::mouse, C::wireless, receiver),
                  tested("CLIPPER PRO MINI 60 HE", 0x2B31, K::keyboard, C::wired, cable),
                  tested("CLIPPER PRO MINI 60 HE", 0x2B31, K::keyboard, C::wireless, receiver),
              }),
        entry("Bragi 1.0",
              {
                  tested("K65 PLUS WIRELESS", 0x2B11, K::keyboard, C::wireless, receiver),
                  tested("K65 PLUS WIRELESS", 0x2B11, K::keyboard, C::wired, cable),
                  tested("SCIMITAR ELITE WIRELESS SE", 0x2B22, K::mouse, C::wired, cable),
                  tested("SCIMITAR ELITE WIRELESS SE", 0x2B22, K::mouse, C::wireless, receiver),
              }),
    };
}

// An empty candidate name is passed on as no name. The two lookups are independent, and a product
// id found in neither table still gets a peripheral, with both flags false. The sleep function is
// handed in as an argument and blocks the calling thread for the span.
std::shared_ptr<Peripheral> make(std::shared_ptr<ReportTransport> transport, ReportFormat format,
                                 DeviceCandidate candidate,
                                 std::shared_ptr<OriginalStore> originals) {
    return std::make_shared<CorsairPeripheral>(
        std::move(transport), format.output(),
        candidate.name.empty() ? std::nullopt : std::optional<std::string>(candidate.name),
        CorsairPeripheral::receivers().contains(candidate.productID),
        CorsairPeripheral::models().contains(candidate.productID), std::move(originals),
        candidate.serialNumber, [](Seconds span) { std::this_thread::sleep_for(span); });
}

// upTo(33000) gives a range that starts at 100 and goes to 33000 in steps of 1. The result of make
// is dereferenced directly, so the maximum must be one that it accepts.
DPIRange upTo(int maximum) {
    return *DPIRange::make(100, {{.maximum = maximum, .step = 1}});
}

}  // namespace corsaircatalog

const HIDProfile& CorsairPeripheral::profile() {
    static const HIDProfile built(
        "corsair", vendorID, std::nullopt, 0xFF42, 1, std::nullopt, {},
        [](int length) -> std::optional<ReportFormat> {
            // Only the report lengths that Bragi lists get a format; for any other length the
            // answer is empty.
            for (const int known : Bragi::lengths)
                if (length == known) return Bragi::format(length);
            return std::nullopt;
        },
        corsaircatalog::make);
    return built;
}

// Keyed by product id. Each value carries its own source, so one row can mix several. A field that
// a row does not set keeps its default, so leave out what no source supports instead of filling in
// a guess.
const std::map<int, CorsairPeripheral::Model>& CorsairPeripheral::models() {
    static const std::map<int, Model> built = [] {
        using corsaircatalog::upTo;
        const auto tool = [](const char* note) { return Provenance::officialTool(note); };
        const auto papers = Provenance::documentation("the maker's published product sheet");
        const auto vendorTool = tool("read from the maker's configuration tool");
        const auto mouse = [](MouseButton button) { return InputAction::mouse(button); };
        const auto device = [](DeviceAction action) { return InputAction::device(action); };
        const auto scroll = [](ScrollDirection way) { return InputAction::scroll(way); };
        using L = SlotLabel;

        std::vector<Button> nightsword{
            {{L::left}, mouse(MouseButton::left)},
            {{L::right}, mouse(MouseButton::right)},
            {{L::wheelClick}, mouse(MouseButton::middle)},
            {{L::tiltLeft}, scroll(ScrollDirection::left)},
            {{L::tiltRight}, scroll(ScrollDirection::right)},
            {{L::forward}, mouse(MouseButton::forward)},
            {{L::back}, mouse(MouseButton::back)},
            {{L::profile}, device(DeviceAction::profileCycle)},
            {{L::dpiUp}, device(DeviceAction::dpiUp)},
            {{L::dpiDown}, device(DeviceAction::dpiDown)},
            {{L::streamDeck}, InputAction::key(0x05, 0x45)},
        };
        std::vector<Button> scimitar{
            {{L::left}, mouse(MouseButton::left)},
            {{L::right}, mouse(MouseButton::right)},
            {{L::wheelClick}, mouse(MouseButton::middle)},
            {{L::dpiCycle}, device(DeviceAction::dpiCycle)},
            {{L::profile}, device(DeviceAction::profileCycle)},
        };
        // Adds the side buttons with ordinals 1 to 12 after the five listed above, which makes 17
        // buttons in all.
        for (int ordinal = 1; ordinal <= 12; ++ordinal)
            scimitar.push_back({{L::side, ordinal}, InputAction::native()});
        // Shared by the first two mouse rows. The 0x2B22 row spells out its own set, which lacks
        // 0.
        const std::set<int> mouseLightings{0, 1, 2, 4, 5, 15};
        using Places = std::vector<std::optional<LightZone::Place>>;

        // emplace keeps the first row and silently ignores a second one with the same product id,
        // so each id must be entered once.
        std::map<int, Model> rows;
        rows.emplace(0x2B43, Model{
                                 .name = {"SABRE v3 PRO WIRELESS", vendorTool},
                                 .kind = PeripheralKind::mouse,
                                 .range = {{upTo(42000), vendorTool}},
                                 .profiles = {{5, vendorTool}},
                                 .lightings = {{mouseLightings, vendorTool}},
                             });
        // Places(3) makes three entries that are all empty: the number of zones is given but no
        // place for them. This is the only row with a Bluetooth id, and so the only one that
        // bluetoothModels() picks up.
        rows.emplace(0x2B1C,
                     Model{
                         .name = {"NIGHTSWORD v2 WIRELESS", vendorTool},
                         .kind = PeripheralKind::mouse,
                         .range = {{upTo(33000), vendorTool}},
                         .profiles = {{5, vendorTool}},
                         .places = {{Places(3), vendorTool}},
                         .buttons = {{nightsword, vendorTool}},
                         .bluetooth = {{0x2B1C, Provenance::hardware(
                                                    "seen over Bluetooth LE on a tested unit")}},
                         .lightings = {{mouseLightings, vendorTool}},
                     });
        // The name, range, profile count and zones come from the product sheet, while the buttons,
        // brightness step and lightings come from the configuration tool.
        rows.emplace(0x2B22, Model{
                                 .name = {"SCIMITAR ELITE WIRELESS SE", papers},
                                 .kind = PeripheralKind::mouse,
                                 .range = {{upTo(33000), papers}},
                                 .profiles = {{3, papers}},
                                 .places = {{Places(2), papers}},
                                 .buttons = {{scimitar, vendorTool}},
                                 .brightnessStep = {{1, vendorTool}},
                                 .lightings = {{{1, 2, 4, 5, 15}, vendorTool}},
                             });
        // The only row that sets an assignment format for remapping.
        rows.emplace(0x2B31, Model{
                                 .name = {"CLIPPER PRO MINI 60 HE",
                                          Provenance::hardware("the name a tested unit reports")},
                                 .kind = PeripheralKind::keyboard,
                                 .keys = {{CorsairKeyboards::clipperMini60ISO(), vendorTool}},
                                 .remaps = {{BragiProfile::AssignmentFormat(
                                                 BragiProfile::AssignmentFormat::Version::v3),
                                             vendorTool}},
                                 .lightings = {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, vendorTool}},
                             });
        rows.emplace(0x2B11, Model{
                                 .name = {"K65 PLUS WIRELESS", vendorTool},
                                 .kind = PeripheralKind::keyboard,
                                 .keys = {{CorsairKeyboards::k65PlusUK(), vendorTool}},
                             });
        return rows;
    }();
    return built;
}

// The lists stay apart so that each keeps its own source. An id may stand in several of them, as
// 0x2B00 does.
const std::vector<Sourced<std::set<int>>>& CorsairPeripheral::receiverLists() {
    static const std::vector<Sourced<std::set<int>>> built{
        {{0x2B00, 0x2B1B, 0x2B2A, 0x2B34, 0x2B35, 0x2B3C, 0x2B42},
         Provenance::officialTool("receivers the maker's configuration tool lists")},
        {{0x1BDC, 0x2B00}, Provenance::thirdParty("receivers named in public device lists")},
        {{0x2B07}, Provenance::hardware("a receiver in the test collection")},
    };
    return built;
}

const std::set<int>& CorsairPeripheral::receivers() {
    static const std::set<int> built = [] {
        // The set drops repeats: the lists hold 7, 2 and 1 ids, and since 0x2B00 occurs twice the
        // merged set has 9.
        std::set<int> all;
        for (const auto& list : receiverLists())
            all.insert(list.value.begin(), list.value.end());
        return all;
    }();
    return built;
}

const std::vector<Bragi::Property>& CorsairPeripheral::hostRead() {
    static const std::vector<Bragi::Property> built{Bragi::Property::sleepEnabled,
                                                    Bragi::Property::sleep};
    return built;
}

// The key is the model's Bluetooth id and not its product id, although the two are equal in the
// one row that has both. A new model shows up here as soon as its row in models() sets a Bluetooth
// id.
const std::map<int, BluetoothModel>& CorsairPeripheral::bluetoothModels() {
    static const std::map<int, BluetoothModel> built = [] {
        std::map<int, BluetoothModel> shown;
        for (const auto& [product, model] : models())
            if (model.bluetooth)
                shown.emplace(model.bluetooth->value, BluetoothModel{model.name.value, model.kind});
        return shown;
    }();
    return built;
}

const BluetoothProfile& CorsairPeripheral::bluetooth() {
    static const BluetoothProfile built{
        .manufacturers = {"Corsair"},
        .vendorIDs = {vendorID},
        .models = bluetoothModels(),
        .service = std::nullopt,
        .make = {},
    };
    return built;
}

// The first call also builds the tables it draws on, among them models() by way of the Bluetooth
// profile. None of those builders may call driverCatalog() in turn, because entering the
// initialisation of a static again while it is running is undefined behaviour.
const DriverCatalog& driverCatalog() {
    static const DriverCatalog catalog{
        .brand = "Corsair",
        .profiles = {CorsairPeripheral::profile()},
        .controls = {},
        .features = {},
        .usages = {},
        .classic = {},
        .bluetooth = CorsairPeripheral::bluetooth(),
        .system = std::nullopt,
        .protocols = corsaircatalog::protocols(),
    };
    return catalog;
}

}  // namespace cobaltine::corsair
