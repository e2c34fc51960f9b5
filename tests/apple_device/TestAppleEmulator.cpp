/*
 * Checks the emulated Apple mouse from the side of a HID reader: the identity it shows for its
 * transport, the feature report its descriptor declares, and the battery bytes it answers with.
 * The descriptor and the answers must agree, since the first test parses the one and the second
 * reads the other. A model without a battery has to drop both.
 */
#include <gtest/gtest.h>

#include "device_hid/HIDError.h"
#include "emulators/apple/AppleEmulator.h"
#include "peripherals/contract/HIDInterface.h"

using namespace cobaltine;
using namespace cobaltine::apple;

TEST(AppleEmulator, ShowsAMouseWithABatteryStrengthFeatureReport) {
    struct Case {
        bool isBluetooth;
        int vendorID;
        std::string transport;
    };
    for (const Case& c : {Case{false, 0x05AC, "USB"}, Case{true, 0x004C, "Bluetooth"}}) {
        AppleEmulator mouse(AppleEmulator::Model{.isBluetooth = c.isBluetooth}, 64);
        const HidNodeProperties shown = mouse.properties();
        EXPECT_EQ(shown.vendorID, c.vendorID);
        EXPECT_EQ(shown.productID, AppleEmulator::productID);
        EXPECT_EQ(shown.transport, c.transport);
        EXPECT_EQ(shown.usb.has_value(), !c.isBluetooth);
        HIDInterface interface;
        interface.descriptor = shown.reportDescriptor;
        interface.usagePage = 0x01;
        interface.usage = 0x02;
        interface.usages = {HIDUsage(0x01, 0x02)};
        // The length 2 fits the answer read in the next test: the report ID and one byte of
        // percent.
        EXPECT_EQ(interface.featureReportsWithin(HIDUsage(0x01, 0x02)),
                  (ReportLengths{{AppleEmulator::batteryReportID, 2}}));
    }
}

TEST(AppleEmulator, ReportsItsChangingPercentOrNoBattery) {
    AppleEmulator mouse;
    EXPECT_EQ(mouse.batteryLevels(), std::vector<int>{64});
    // Eight bytes are asked for and two come back, so the answer has its own length and is not
    // padded.
    EXPECT_EQ(mouse.getFeature(AppleEmulator::batteryReportID, 8), (Bytes{0x02, 64}));
    mouse.setPercent(12);
    EXPECT_EQ(mouse.batteryLevels(), std::vector<int>{12});
    EXPECT_EQ(mouse.getFeature(AppleEmulator::batteryReportID, 8), (Bytes{0x02, 12}));
    // A percent above the range is held at its end: 140 is kept as 100.
    mouse.setPercent(140);
    EXPECT_EQ(mouse.percent(), 100);
    EXPECT_FALSE(mouse.getFeature(0x01, 8).has_value());  // only the battery answers

    AppleEmulator without(AppleEmulator::Model{.hasBattery = false});
    EXPECT_TRUE(without.batteryLevels().empty());
    EXPECT_FALSE(without.getFeature(AppleEmulator::batteryReportID, 8).has_value());
    HIDInterface interface;
    interface.descriptor = without.properties().reportDescriptor;
    EXPECT_TRUE(interface.featureReportsWithin(HIDUsage(0x01, 0x02)).empty());
}
