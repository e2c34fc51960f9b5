#include <gtest/gtest.h>

#include "peripherals/contract/HIDInterface.h"

using namespace cobaltine;

namespace {

HIDInterface withDescriptor(Bytes descriptor) {
    HIDInterface interface;
    interface.descriptor = std::move(descriptor);
    return interface;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

constexpr HIDUsage mouseUsage{0x01, 0x02};
constexpr HIDUsage keyboardUsage{0x01, 0x06};
constexpr HIDUsage vendor{0xFF00, 0x01};

// Generic Desktop Mouse: input items of 8 × 1 and 16 × 2 bits.
Bytes mouseDescriptor(std::optional<std::uint8_t> reportID) {
    Bytes d{0x05, 0x01, 0x09,
            0x02, 0xA1, 0x01};  // Usage Page (Generic Desktop), Usage (Mouse), Collection
    if (reportID) d.insert(d.end(), {0x85, *reportID});     // Report ID
    d.insert(d.end(), {0x75, 0x08, 0x95, 0x01, 0x81, 0x02,  // 8 × 1, Input
                       0x75, 0x10, 0x95, 0x02, 0x81, 0x02,  // 16 × 2, Input
                       0xC0});
    return d;
}

// Vendor collection (page 0xFF00, usage 0x01) holding feature report 1 of 63 bytes.
const Bytes vendorFeature{
    0x06, 0x00, 0xFF,  // Usage Page (0xFF00)
    0x09, 0x01,        // Usage (0x01)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x09, 0x01,        //   Usage (0x01)
    0xB1, 0x02,        //   Feature
    0xC0,              // End Collection
};

// A boot-protocol keyboard: 8 modifier bits, 8 reserved, 5 LED outputs + 3 padding, 6 keys.
const Bytes bootKeyboard{
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,  // Generic Desktop, Keyboard, Collection
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,  //   Keyboard page, modifiers E0..E7
    0x15, 0x00, 0x25, 0x01,              //   Logical 0..1
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  //   1 × 8, Input (modifiers)
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,  //   8 × 1, Input (reserved)
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08,  //   LED page
    0x19, 0x01, 0x29, 0x05, 0x91, 0x02,  //   Output (LEDs)
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,  //   Output (padding)
    0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25,
    0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65,  //   Keyboard page, keys 0..0x65
    0x81, 0x00,                                //   Input (6 key codes)
    0xC0,
};

// A keyboard reporting 8 modifier bits and a 120-key bitmap: 128 keyboard-page bits.
const Bytes bitmapKeyboard{
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,  //
    0x85, 0x04,                          //   Report ID (4)
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,  //
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  //   8 modifier bits
    0x19, 0x00, 0x29, 0x77,              //
    0x75, 0x01, 0x95, 0x78, 0x81, 0x02,  //   120 key bits
    0xC0,
};

// A LampArray: attributes (report 1), range update (report 6) and control (report 7).
const Bytes lampArray{
    0x05, 0x59, 0x09, 0x01, 0xA1, 0x01,  // Lighting page, LampArray, Collection (Application)
    0x85, 0x01, 0x09, 0x02, 0xA1, 0x02,  //   Report ID 1, LampArrayAttributesReport, Logical
    0x09, 0x03, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00,        // LampCount, logical 0..65535
    0x75, 0x10, 0x95, 0x01, 0xB1, 0x03,                          // 16 × 1, Feature
    0x09, 0x04, 0x09, 0x05, 0x09, 0x06, 0x09, 0x07, 0x09, 0x08,  // box W/H/D, kind, interval
    0x27, 0xFF, 0xFF, 0xFF, 0x7F,                                //     logical max
    0x75, 0x20, 0x95, 0x05, 0xB1, 0x03,                          //     32 × 5, Feature
    0xC0,                                                        //   End Collection
    0x85, 0x06, 0x09, 0x60, 0xA1, 0x02,  //   Report ID 6, LampRangeUpdateReport
    0x09, 0x55, 0x25, 0x08, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02,        // flags, 8 × 1
    0x09, 0x61, 0x09, 0x62, 0x27, 0xFF, 0xFF, 0x00, 0x00,              // LampIdStart, LampIdEnd
    0x75, 0x10, 0x95, 0x02, 0xB1, 0x02,                                // 16 × 2
    0x09, 0x51, 0x09, 0x52, 0x09, 0x53, 0x09, 0x54, 0x26, 0xFF, 0x00,  // R, G, B, intensity
    0x75, 0x08, 0x95, 0x04, 0xB1, 0x02,                                // 8 × 4
    0xC0,                                                              //   End Collection
    0x85, 0x07, 0x09, 0x70, 0xA1, 0x02,  //   Report ID 7, LampArrayControlReport
    0x09, 0x71, 0x25, 0x01, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02,  // AutonomousMode, 8 × 1
    0xC0,                                                        //   End Collection
    0xC0,                                                        // End Collection
};

}  // namespace

TEST(HIDInterface, MouseInputReportWithAndWithoutReportID) {
    EXPECT_EQ(withDescriptor(mouseDescriptor(std::nullopt)).inputReports(mouseUsage),
              (ReportLengths{{0, 5}}));
    EXPECT_EQ(withDescriptor(mouseDescriptor(1)).inputReports(mouseUsage), (ReportLengths{{1, 6}}));
    EXPECT_TRUE(withDescriptor(mouseDescriptor(1)).inputReports(keyboardUsage).empty());
    EXPECT_EQ(withDescriptor(mouseDescriptor(std::nullopt)).inputReportIDs(),
              (std::set<std::uint8_t>{0}));
}

TEST(HIDInterface, VendorFeatureReportOf64Bytes) {
    const HIDInterface interface = withDescriptor(vendorFeature);
    EXPECT_EQ(interface.featureReports(vendor), (ReportLengths{{1, 64}}));
    EXPECT_EQ(interface.featureReportsWithin(vendor), (ReportLengths{{1, 64}}));
    EXPECT_TRUE(interface.inputReportIDs().empty());
    EXPECT_TRUE(interface.inputReports(vendor).empty());
    EXPECT_TRUE(interface.outputReports(vendor).empty());
}

TEST(HIDInterface, LampArrayFeatureLengthsCountTheReportIDByte) {
    const HIDInterface interface = withDescriptor(lampArray);
    EXPECT_EQ(interface.featureReportsWithin({0x59, 0x02}), (ReportLengths{{1, 23}}));
    EXPECT_EQ(interface.featureReportsWithin({0x59, 0x60}), (ReportLengths{{6, 10}}));
    EXPECT_EQ(interface.featureReportsWithin({0x59, 0x70}), (ReportLengths{{7, 2}}));
    EXPECT_EQ(interface.featureReportsWithin({0x59, 0x01}),
              (ReportLengths{{1, 23}, {6, 10}, {7, 2}}));
    // Nested collections are not top-level collections.
    EXPECT_TRUE(interface.featureReports({0x59, 0x02}).empty());
    EXPECT_EQ(interface.featureReports({0x59, 0x01}), (ReportLengths{{1, 23}, {6, 10}, {7, 2}}));
}

TEST(HIDInterface, ReportIDSplitAcrossTopLevelCollectionsBelongsToNeither) {
    const Bytes split = joined({
        mouseDescriptor(1),
        {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,              // Keyboard collection
         0x85, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02,  // report 1 again
         0x85, 0x02, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02,  // report 2 only here
         0xC0},
    });
    const HIDInterface interface = withDescriptor(split);
    EXPECT_TRUE(interface.inputReports(mouseUsage).empty());
    EXPECT_EQ(interface.inputReports(keyboardUsage), (ReportLengths{{2, 3}}));
    EXPECT_EQ(interface.inputReportIDs(), (std::set<std::uint8_t>{1, 2}));
}

TEST(HIDInterface, FeatureReportZeroAndReportsUsedOutsideTheCollection) {
    const Bytes unnumbered{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                           0x75, 0x08, 0x95, 0x07, 0xB1, 0x02, 0xC0};
    EXPECT_EQ(withDescriptor(unnumbered).featureReports(vendor), (ReportLengths{{0, 7}}));
    EXPECT_TRUE(withDescriptor(unnumbered).featureReportsWithin(vendor).empty());

    const Bytes inAndOut = joined({
        {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,        // vendor collection
         0x09, 0x02, 0xA1, 0x02,                          //   nested (0xFF00, 0x02)
         0x85, 0x03, 0x75, 0x08, 0x95, 0x04, 0xB1, 0x02,  //     report 3: 4 bytes
         0xC0,                                            //
         0x85, 0x02, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02,  //   report 2 inside
         0xC0},
        {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,              // mouse collection
         0x85, 0x02, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02,  //   report 2 outside
         0xC0},
    });
    const HIDInterface interface = withDescriptor(inAndOut);
    EXPECT_EQ(interface.featureReportsWithin(vendor), (ReportLengths{{3, 5}}));
    EXPECT_EQ(interface.featureReportsWithin({0xFF00, 0x02}), (ReportLengths{{3, 5}}));
    EXPECT_EQ(interface.featureReports(vendor), (ReportLengths{{3, 5}}));
}

TEST(HIDInterface, FourByteUsageNamesItsOwnPage) {
    const Bytes extended{
        0x05, 0x01,                    // Usage Page (Generic Desktop), overridden below
        0x0B, 0x01, 0x00, 0x00, 0xFF,  // Usage (0xFF00:0x0001)
        0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x03, 0xB1, 0x02, 0xC0,
    };
    const HIDInterface interface = withDescriptor(extended);
    EXPECT_EQ(interface.featureReports(vendor), (ReportLengths{{1, 4}}));
    EXPECT_TRUE(interface.featureReports({0x01, 0x01}).empty());
    // Only the first Usage before a main item names the collection.
    const Bytes twoUsages{0x06, 0x00, 0xFF, 0x09, 0x01, 0x09, 0x02, 0xA1, 0x01,
                          0x85, 0x01, 0x75, 0x08, 0x95, 0x03, 0xB1, 0x02, 0xC0};
    EXPECT_EQ(withDescriptor(twoUsages).featureReports(vendor), (ReportLengths{{1, 4}}));
}

TEST(HIDInterface, PushAndPopSaveTheGlobalState) {
    const Bytes restored{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                         0x85, 0x01, 0x75, 0x08, 0x95, 0x04,
                         0xA4,                    // Push
                         0x75, 0x20, 0x85, 0x09,  // size 32, report 9
                         0xB4,                    // Pop: size 8, report 1 again
                         0xB1, 0x02, 0xC0};
    EXPECT_EQ(withDescriptor(restored).featureReports(vendor), (ReportLengths{{1, 5}}));
    const Bytes popAlone{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01,
                         0x75, 0x08, 0x95, 0x04, 0xB4, 0xB1, 0x02, 0xC0};
    EXPECT_EQ(withDescriptor(popAlone).featureReports(vendor), (ReportLengths{{1, 5}}));
}

TEST(HIDInterface, UnmatchedEndCollectionLeavesTheDepthAtZero) {
    const Bytes twice{0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0, 0xC0,
                      // A Keyboard collection after it is a top-level collection again.
                      0x09, 0x06, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0,
                      // An item outside every collection belongs to no top-level usage.
                      0x85, 0x05, 0x81, 0x02};
    const HIDInterface interface = withDescriptor(twice);
    EXPECT_EQ(interface.inputReports(keyboardUsage), (ReportLengths{{0, 1}}));
    EXPECT_TRUE(interface.inputReports(mouseUsage).empty());
    EXPECT_EQ(interface.inputReportIDs(), (std::set<std::uint8_t>{0, 5}));
}

TEST(HIDInterface, ReportIDItemUsesItsLowByte) {
    const Bytes wide{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                     0x86, 0x02, 0x01,  // Report ID 0x0102
                     0x75, 0x08, 0x95, 0x01, 0xB1, 0x02, 0xC0};
    EXPECT_EQ(withDescriptor(wide).featureReports(vendor), (ReportLengths{{2, 2}}));
}

TEST(HIDInterface, LongItemsAreSkipped) {
    const Bytes withLong = joined({{0xFE, 0x02, 0x10, 0xAA, 0xBB}, vendorFeature});
    EXPECT_EQ(withDescriptor(withLong).featureReports(vendor), (ReportLengths{{1, 64}}));
}

TEST(HIDInterface, ItemRunningPastTheEndFailsTheWalk) {
    // Each tail declares more data than is left. Report-size answers become empty; report ids
    // and key bits keep what was seen before the fault.
    const Bytes tails[] = {
        {0x26},                    // 2-byte item with no data
        {0x26, 0xFF},              // 2-byte item with 1 byte
        {0x27, 0x01, 0x02, 0x03},  // 4-byte item with 3 bytes
        {0xFE},                    // long item without its size
        {0xFE, 0x05, 0x10, 0x01},  // long item declaring 5 bytes, holding 1
        {0xFE, 0x00},              // long item without its tag
    };
    for (const Bytes& tail : tails) {
        SCOPED_TRACE(::testing::PrintToString(tail));
        const HIDInterface features = withDescriptor(joined({vendorFeature, tail}));
        EXPECT_TRUE(features.featureReports(vendor).empty());
        EXPECT_TRUE(features.featureReportsWithin(vendor).empty());

        const HIDInterface keys =
            withDescriptor(joined({bitmapKeyboard, mouseDescriptor(2), tail}));
        EXPECT_TRUE(keys.inputReports(mouseUsage).empty());
        EXPECT_EQ(keys.inputReportIDs(), (std::set<std::uint8_t>{2, 4}));
        EXPECT_EQ(keys.keyboardKeyBits(), 128);
    }
}

TEST(HIDInterface, EmptyDescriptorGivesEmptyAnswers) {
    const HIDInterface interface;
    EXPECT_TRUE(interface.inputReports(mouseUsage).empty());
    EXPECT_TRUE(interface.featureReportsWithin(vendor).empty());
    EXPECT_TRUE(interface.inputReportIDs().empty());
    EXPECT_EQ(interface.keyboardKeyBits(), 0);
}

TEST(HIDInterface, KeyboardKeyBits) {
    EXPECT_EQ(withDescriptor(bootKeyboard).keyboardKeyBits(), 64);
    EXPECT_EQ(withDescriptor(bitmapKeyboard).keyboardKeyBits(), 128);
    EXPECT_EQ(withDescriptor(joined({bootKeyboard, bitmapKeyboard})).keyboardKeyBits(), 128);
    EXPECT_EQ(withDescriptor(mouseDescriptor(1)).keyboardKeyBits(), 0);
    // Keyboard-page bits outside a Keyboard collection do not count.
    const Bytes keypadInMouse{0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x07,
                              0x75, 0x08, 0x95, 0x06, 0x81, 0x00, 0xC0};
    EXPECT_EQ(withDescriptor(keypadInMouse).keyboardKeyBits(), 0);
}

TEST(HIDInterface, OversizedReportsFailTheWalk) {
    // 0xFFFFFFFF × 0xFFFFFFFF bits: no report of a real device; the walk gives up rather than
    // overflow a length.
    const Bytes huge{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x77, 0xFF, 0xFF,
                     0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0xB1, 0x02, 0xB1, 0x02, 0xC0};
    EXPECT_TRUE(withDescriptor(huge).featureReports(vendor).empty());
    EXPECT_TRUE(withDescriptor(huge).featureReportsWithin(vendor).empty());
}

TEST(HIDInterface, VendorOnlyAndListeningPermission) {
    struct Row {
        std::vector<HIDUsage> usages;
        bool vendorOnly;
    };
    const Row rows[] = {
        {{}, false},
        {{{0xFF00, 0x01}, {0xFFC0, 0x02}}, true},
        {{{0xFF00, 0x01}, {0x0C, 0x01}}, false},
        {{{0xFEFF, 0x01}}, false},
    };
    for (const Row& row : rows) {
        HIDInterface interface;
        interface.usages = row.usages;
        EXPECT_EQ(interface.isVendorOnly(), row.vendorOnly);
        EXPECT_EQ(interface.listeningPermission(),
                  row.vendorOnly ? std::nullopt : std::optional{SystemPermission::inputMonitoring});
    }
}

TEST(HIDInterface, LowEnergyIsTheExactTransportText) {
    HIDInterface interface;
    for (const auto& [transport, isLowEnergy] :
         std::vector<std::pair<std::string, bool>>{{"Bluetooth Low Energy", true},
                                                   {"Bluetooth", false},
                                                   {"bluetooth low energy", false},
                                                   {"USB", false}}) {
        interface.transport = transport;
        EXPECT_EQ(interface.isLowEnergy(), isLowEnergy) << transport;
    }
}

TEST(HIDInterface, TopLevelUsagesAndLargestReports) {
    // Report 1 lies in the mouse and the keyboard collection: its items add up across both.
    const Bytes split = joined({
        mouseDescriptor(1),
        {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,              // Keyboard collection
         0x85, 0x01, 0x75, 0x08, 0x95, 0x03, 0x81, 0x02,  // report 1 again, 3 bytes
         0x85, 0x02, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02,  // report 2, 2 bytes
         0xA1, 0x02, 0xC0,                                // a nested collection
         0xC0},
        {0xA1, 0x01, 0xC0},  // a top-level collection without a usage
        vendorFeature,
    });
    const HIDInterface interface = withDescriptor(split);
    EXPECT_EQ(interface.topLevelUsages(),
              (std::vector<HIDUsage>{mouseUsage, keyboardUsage, vendor}));
    EXPECT_EQ(interface.largestReports(),
              (HIDInterface::LargestReports{.input = 9, .feature = 64}));

    EXPECT_EQ(withDescriptor(mouseDescriptor(std::nullopt)).largestReports(),
              (HIDInterface::LargestReports{.input = 5}));
    EXPECT_EQ(withDescriptor(bootKeyboard).largestReports(),
              (HIDInterface::LargestReports{.input = 8, .output = 1}));
    // A malformed descriptor: no sizes, the collections seen before the fault.
    const HIDInterface cut = withDescriptor(joined({bootKeyboard, {0x26}}));
    EXPECT_EQ(cut.largestReports(), HIDInterface::LargestReports{});
    EXPECT_EQ(cut.topLevelUsages(), (std::vector<HIDUsage>{keyboardUsage}));
}
