/*
 * Pins the Corsair driver's static tables to literal values: the driver catalog, the per-model
 * rows, the button lists, the receiver and Bluetooth sets and the accepted report lengths. Most
 * tests read these tables straight from driverCatalog() or the static members of
 * CorsairPeripheral, so a change to a table needs the matching change here. One test builds
 * peripherals over an emulated device and requires that no request is sent, and the last one
 * checks that concurrent callers get the same catalog object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "corsair_device/CorsairCatalog.h"
#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"

namespace cobaltine::corsair {

namespace {

using CatalogKind = Provenance::Kind;

// One expected row of a protocol entry's tested list. It holds no vendor because expectTested
// pairs each product with 0x1B1C.
struct CatalogTested {
    const char* name;
    int product;
    PeripheralKind kind;
    Connection connection;
};

// Compares row by row in order, so a reordered list fails too. The size is asserted first to keep
// the index within `entry.tested`; that assertion returns from this helper only, and the calling
// test goes on with its later checks.
void expectTested(const ProtocolEntry& entry, const std::vector<CatalogTested>& wanted) {
    ASSERT_EQ(entry.tested.size(), wanted.size()) << entry.name;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // The index tells apart rows that share name and product and differ only in connection.
        SCOPED_TRACE(i);
        const TestedDevice& device = entry.tested[i];
        EXPECT_EQ(device.name, wanted[i].name);
        EXPECT_EQ(device.product, (ProductID{0x1B1C, wanted[i].product}));
        EXPECT_EQ(device.kind, wanted[i].kind);
        EXPECT_EQ(device.connection, wanted[i].connection);
        // A row counts as tested only with hardware provenance and a note that says something.
        EXPECT_EQ(device.source.kind, CatalogKind::hardware);
        EXPECT_FALSE(device.source.note.empty());
    }
}

}  // namespace

// Covers the catalog's top level, its single HID profile and both protocol entries, including the
// parts that must stay empty.
TEST(CorsairCatalog, FieldsAndProtocolEntries) {
    const DriverCatalog& catalog = driverCatalog();
    EXPECT_EQ(catalog.brand, "Corsair");
    ASSERT_EQ(catalog.profiles.size(), 1u);
    EXPECT_TRUE(catalog.controls.empty());
    EXPECT_TRUE(catalog.features.empty());
    EXPECT_TRUE(catalog.usages.empty());
    EXPECT_TRUE(catalog.classic.empty());
    EXPECT_FALSE(catalog.system.has_value());
    // Asserted rather than expected, because the lines below dereference the optional.
    ASSERT_TRUE(catalog.bluetooth.has_value());
    EXPECT_EQ(catalog.bluetooth->manufacturers, std::set<std::string>{"Corsair"});
    EXPECT_EQ(catalog.bluetooth->vendorIDs, std::set<int>{0x1B1C});
    EXPECT_FALSE(catalog.bluetooth->service.has_value());
    EXPECT_FALSE(static_cast<bool>(catalog.bluetooth->make));

    const HIDProfile& profile = catalog.profiles.front();
    EXPECT_EQ(profile.id, "corsair");
    EXPECT_EQ(profile.vendorID, 0x1B1C);
    // The profile carries no product list. What it states is the vendor and the usage pair 0xFF42
    // and 1, which the protocol entries spell as "HID FF42:01".
    EXPECT_FALSE(profile.productIDs.has_value());
    EXPECT_EQ(profile.usagePage, 0xFF42);
    EXPECT_EQ(profile.usage, 1);
    EXPECT_FALSE(profile.lowEnergy.has_value());
    EXPECT_FALSE(static_cast<bool>(profile.confirm));

    // Guards the indexing of entries 0 and 1 further down.
    ASSERT_EQ(catalog.protocols.size(), 2u);
    for (const auto& entry : catalog.protocols) {
        EXPECT_EQ(entry.company, "Corsair");
        EXPECT_EQ(entry.identifier, "HID FF42:01");
        EXPECT_EQ(entry.kinds, (std::vector{PeripheralKind::mouse, PeripheralKind::keyboard}));
        EXPECT_EQ(entry.connections, (std::vector{Connection::wired, Connection::wireless}));
    }
    using K = PeripheralKind;
    using C = Connection;
    EXPECT_EQ(catalog.protocols[0].name, "Bragi");
    expectTested(catalog.protocols[0],
                 {
                     {"SABRE v3 PRO WIRELESS", 0x2B43, K::mouse, C::wireless},
                     {"NIGHTSWORD v2 WIRELESS", 0x2B1C, K::mouse, C::wired},
                     {"NIGHTSWORD v2 WIRELESS", 0x2B1C, K::mouse, C::wireless},
                     {"CLIPPER PRO MINI 60 HE", 0x2B31, K::keyboard, C::wired},
                     {"CLIPPER PRO MINI 60 HE", 0x2B31, K::keyboard, C::wireless},
                 });
    EXPECT_EQ(catalog.protocols[1].name, "Bragi 1.0");
    expectTested(catalog.protocols[1],
                 {
                     {"K65 PLUS WIRELESS", 0x2B11, K::keyboard, C::wireless},
                     {"K65 PLUS WIRELESS", 0x2B11, K::keyboard, C::wired},
                     {"SCIMITAR ELITE WIRELESS SE", 0x2B22, K::mouse, C::wired},
                     {"SCIMITAR ELITE WIRELESS SE", 0x2B22, K::mouse, C::wireless},
                 });
}

// An unset optional in a row is itself an expectation: the model must leave that field unset. It
// does not mean the field goes unchecked.
TEST(CorsairCatalog, ModelRows) {
    const auto& models = CorsairPeripheral::models();
    // With exactly five models and five distinct products looked up below, an extra model cannot
    // slip through.
    ASSERT_EQ(models.size(), 5u);
    struct Row {
        int product;
        const char* name;
        PeripheralKind kind;
        // Upper end of the DPI range; the lower end of 100 and the step of 1 are the same for each
        // row that has one.
        std::optional<int> maximum;
        std::optional<int> profiles;
        // Only the number of places and buttons is compared here, not their content.
        std::optional<std::size_t> places;
        std::optional<std::size_t> buttons;
        std::optional<int> bluetooth;
        std::optional<int> brightnessStep;
        std::optional<std::set<int>> lightings;
    };
    // Shared by the first two mice. The SCIMITAR row spells out its own set, which lacks 0.
    const std::set<int> mouse{0, 1, 2, 4, 5, 15};
    const std::vector<Row> rows{
        {0x2B43, "SABRE v3 PRO WIRELESS", PeripheralKind::mouse, 42000, 5, {}, {}, {}, {}, mouse},
        {0x2B1C,
         "NIGHTSWORD v2 WIRELESS",
         PeripheralKind::mouse,
         33000,
         5,
         3,
         11,
         0x2B1C,
         {},
         mouse},
        {0x2B22,
         "SCIMITAR ELITE WIRELESS SE",
         PeripheralKind::mouse,
         33000,
         3,
         2,
         17,
         {},
         1,
         std::set<int>{1, 2, 4, 5, 15}},
        {0x2B31,
         "CLIPPER PRO MINI 60 HE",
         PeripheralKind::keyboard,
         {},
         {},
         {},
         {},
         {},
         {},
         std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0x2B11, "K65 PLUS WIRELESS", PeripheralKind::keyboard, {}, {}, {}, {}, {}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(models.contains(row.product));
        const auto& model = models.at(row.product);
        EXPECT_EQ(model.name.value, row.name);
        EXPECT_EQ(model.kind, row.kind);
        // Presence is compared on its own, since the block below is skipped when either side is
        // unset and would hide a range that only one side has.
        EXPECT_EQ(model.range.has_value(), row.maximum.has_value());
        if (model.range && row.maximum) {
            EXPECT_EQ(model.range->value,
                      *DPIRange::make(100, {{.maximum = *row.maximum, .step = 1}}));
        }
        // Unwrapping the sourced value into a plain optional lets one comparison cover both
        // presence and value: the SCIMITAR yields 3, a keyboard yields nullopt.
        EXPECT_EQ(model.profiles ? std::optional(model.profiles->value) : std::nullopt,
                  row.profiles);
        EXPECT_EQ(model.places ? std::optional(model.places->value.size()) : std::nullopt,
                  row.places);
        // The places are known by count alone: the NIGHTSWORD has three entries, each an empty
        // optional.
        if (model.places) {
            for (const auto& place : model.places->value)
                EXPECT_FALSE(place.has_value());
        }
        EXPECT_EQ(model.buttons ? std::optional(model.buttons->value.size()) : std::nullopt,
                  row.buttons);
        EXPECT_EQ(model.bluetooth ? std::optional(model.bluetooth->value) : std::nullopt,
                  row.bluetooth);
        EXPECT_EQ(model.brightnessStep ? std::optional(model.brightnessStep->value) : std::nullopt,
                  row.brightnessStep);
        EXPECT_EQ(model.lightings ? std::optional(model.lightings->value) : std::nullopt,
                  row.lightings);
    }
    // Keys and the assignment format only for the keyboards.
    EXPECT_TRUE(models.at(0x2B31).keys.has_value());
    EXPECT_TRUE(models.at(0x2B11).keys.has_value());
    ASSERT_TRUE(models.at(0x2B31).remaps.has_value());
    EXPECT_EQ(models.at(0x2B31).remaps->value.version(), BragiAssignmentFormat::Version::v3);
    // Having keys does not imply having an assignment format: 0x2B11 sets the first and leaves the
    // second unset.
    EXPECT_FALSE(models.at(0x2B11).remaps.has_value());
    EXPECT_FALSE(models.at(0x2B1C).keys.has_value());

    // Provenance kinds per field.
    const auto tool = CatalogKind::officialTool;
    // Provenance belongs to the field, not the model. For 0x2B22 the name comes from documentation
    // while the buttons come from the official tool.
    EXPECT_EQ(models.at(0x2B43).range->source.kind, tool);
    EXPECT_EQ(models.at(0x2B1C).bluetooth->source.kind, CatalogKind::hardware);
    EXPECT_EQ(models.at(0x2B1C).buttons->source.kind, tool);
    EXPECT_EQ(models.at(0x2B22).name.source.kind, CatalogKind::documentation);
    EXPECT_EQ(models.at(0x2B22).places->source.kind, CatalogKind::documentation);
    EXPECT_EQ(models.at(0x2B22).buttons->source.kind, tool);
    EXPECT_EQ(models.at(0x2B22).brightnessStep->source.kind, tool);
    EXPECT_EQ(models.at(0x2B31).name.source.kind, CatalogKind::hardware);
    EXPECT_EQ(models.at(0x2B31).keys->source.kind, tool);
    EXPECT_EQ(models.at(0x2B11).name.source.kind, tool);
}

// The position of a button in the list matters as much as its label and default action, so the
// lists are checked by order.
TEST(CorsairCatalog, ButtonsOfTheMice) {
    using L = SlotLabel;
    const auto& nightsword = CorsairPeripheral::models().at(0x2B1C).buttons->value;
    const std::vector<CorsairPeripheral::Button> wanted{
        {{L::left}, InputAction::mouse(MouseButton::left)},
        {{L::right}, InputAction::mouse(MouseButton::right)},
        {{L::wheelClick}, InputAction::mouse(MouseButton::middle)},
        {{L::tiltLeft}, InputAction::scroll(ScrollDirection::left)},
        {{L::tiltRight}, InputAction::scroll(ScrollDirection::right)},
        {{L::forward}, InputAction::mouse(MouseButton::forward)},
        {{L::back}, InputAction::mouse(MouseButton::back)},
        {{L::profile}, InputAction::device(DeviceAction::profileCycle)},
        {{L::dpiUp}, InputAction::device(DeviceAction::dpiUp)},
        {{L::dpiDown}, InputAction::device(DeviceAction::dpiDown)},
        {{L::streamDeck}, InputAction::key(0x05, 0x45)},
    };
    // Whole-vector equality also fixes the count of 11 that the model rows expect.
    EXPECT_EQ(nightsword, wanted);

    const auto& scimitar = CorsairPeripheral::models().at(0x2B22).buttons->value;
    // Keeps the indices used below in range, the highest being 16.
    ASSERT_EQ(scimitar.size(), 17u);
    EXPECT_EQ(scimitar[3], (CorsairPeripheral::Button{
                               {L::dpiCycle}, InputAction::device(DeviceAction::dpiCycle)}));
    EXPECT_EQ(scimitar[4].label, SlotName{L::profile});
    // Side buttons follow the first five entries: ordinal 1 sits at index 5 and ordinal 12 at
    // index 16, the last of the 17.
    for (int ordinal = 1; ordinal <= 12; ++ordinal)
        EXPECT_EQ(scimitar[4 + ordinal],
                  (CorsairPeripheral::Button{{L::side, ordinal}, InputAction::native()}));
}

TEST(CorsairCatalog, ReceiversBluetoothModelsAndHostReads) {
    const auto& lists = CorsairPeripheral::receiverLists();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].value,
              (std::set<int>{0x2B00, 0x2B1B, 0x2B2A, 0x2B34, 0x2B35, 0x2B3C, 0x2B42}));
    EXPECT_EQ(lists[0].source.kind, CatalogKind::officialTool);
    EXPECT_EQ(lists[1].value, (std::set<int>{0x1BDC, 0x2B00}));
    EXPECT_EQ(lists[1].source.kind, CatalogKind::thirdParty);
    EXPECT_EQ(lists[2].value, (std::set<int>{0x2B07}));
    EXPECT_EQ(lists[2].source.kind, CatalogKind::hardware);
    // The three lists hold 7, 2 and 1 entries, but 0x2B00 is in two of them, so their union has 9
    // rather than 10.
    EXPECT_EQ(CorsairPeripheral::receivers().size(), 9u);
    EXPECT_TRUE(CorsairPeripheral::receivers().contains(0x2B00));

    // The one model whose row sets `bluetooth` is the sole entry, and both accessors must give the
    // same map.
    const std::map<int, BluetoothModel> shown{
        {0x2B1C, BluetoothModel{"NIGHTSWORD v2 WIRELESS", PeripheralKind::mouse}}};
    EXPECT_EQ(CorsairPeripheral::bluetoothModels(), shown);
    EXPECT_EQ(CorsairPeripheral::bluetooth().models, shown);
    EXPECT_EQ(CorsairPeripheral::hostRead(),
              (std::vector{Bragi::Property::sleepEnabled, Bragi::Property::sleep}));
}

TEST(CorsairCatalog, FormatFitsOnlyTheBragiLengths) {
    const HIDProfile& profile = CorsairPeripheral::profile();
    // 63 lies just below an accepted length, while 32 and 1024 are half and double the accepted
    // ones, so a length is neither rounded nor treated as a range.
    for (const int length : {32, 1024, 0, 63})
        EXPECT_FALSE(profile.format(length).has_value()) << length;
    for (const int length : {64, 512})
        EXPECT_EQ(profile.format(length), Bragi::format(length)) << length;
}

TEST(CorsairCatalog, MakeMarksReceiversAndModelsWithoutTraffic) {
    struct Case {
        int product;
        bool isReceiver;
        // Three states: false for a receiver, true for a known model, and nullopt for a product
        // such as 0x2B99 that is in neither table.
        std::optional<bool> isDirect;
    };
    for (const Case& c : {Case{0x2B00, true, false}, Case{0x2B1C, false, true},
                          Case{0x2B99, false, std::nullopt}}) {
        SCOPED_TRACE(c.product);
        // A fresh emulator for each case, so the request check at the end sees that case's traffic
        // alone.
        auto device = std::make_shared<BragiEmulator>(BragiEmulator::Config{});
        DeviceCandidate candidate;
        candidate.productID = c.product;
        // The same name serves all three cases, even the direct mouse, so the differing results
        // must come from the product ID and not from the words "USB Receiver".
        candidate.name = "CORSAIR NIGHTSWORD v2 USB Receiver";
        candidate.serialNumber = "ABC123";
        auto made =
            CorsairPeripheral::profile().make(device, Bragi::format(64), candidate, nullptr);
        // The cast reaches the Corsair accessors and yields null for another type, hence the
        // assertion before the first use.
        auto peripheral = std::dynamic_pointer_cast<CorsairPeripheral>(made);
        ASSERT_NE(peripheral, nullptr);
        EXPECT_EQ(peripheral->isReceiver(), c.isReceiver);
        EXPECT_EQ(peripheral->link().isDirect(), c.isDirect);
        // The listed name drops the leading "CORSAIR" and the trailing "USB Receiver".
        EXPECT_EQ(peripheral->listedName(), "NIGHTSWORD v2");
        EXPECT_EQ(peripheral->workerSuffix(), ".corsair.device");
        // Checked last, so the accessors above are covered along with construction: none of them
        // may talk to the device.
        EXPECT_TRUE(device->requests().empty());
    }
}

// Compares addresses, not contents, so a second equal catalog would still fail.
TEST(CorsairCatalog, BuiltOnceAcrossThreads) {
    // Sized before the threads start: each thread writes its own element, and the vector never
    // reallocates under them.
    std::vector<const DriverCatalog*> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &driverCatalog(); });
    // Joining makes the writes to `seen` visible here, and a std::thread destroyed while still
    // joinable would terminate the program.
    for (auto& thread : threads)
        thread.join();
    for (const auto* catalog : seen)
        EXPECT_EQ(catalog, &driverCatalog());
}

}  // namespace cobaltine::corsair
