/*
 * Checks what a Bluetooth link reports about itself and how a battery-only device built on such a
 * link presents it. One helper builds a filled link; the device test calls it twice per case, once
 * for the device and once for the values to compare with.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/BluetoothBatteryDevice.h"
#include "peripherals/contract/BluetoothLink.h"

using namespace cobaltine;

namespace {

BluetoothLink link(std::optional<int> percent) {
    BluetoothLink l;
    l.identity.name = "Orochi V2";
    l.identity.kind = PeripheralKind::mouse;
    l.identity.isRecognized = false;
    l.batteryPercent = [percent] { return percent; };
    // These stand out of order, so the report test can tell sorting from plain copying.
    l.services = {"1812", "180F", "180A"};
    l.gatt = [] { return std::vector<std::string>{"gatt write ok", "gatt notify on"}; };
    return l;
}

}  // namespace

TEST(BluetoothLink, ReportListsServicesSortedThenGattLines) {
    EXPECT_EQ(link(50).report(),
              (std::vector<std::string>{"service 180A", "service 180F", "service 1812",
                                        "gatt write ok", "gatt notify on"}));
    // A link without a GATT reader or battery reader gives only what it has.
    BluetoothLink bare;
    bare.services = {"b", "a"};
    EXPECT_EQ(bare.report(), (std::vector<std::string>{"service a", "service b"}));
    EXPECT_EQ(bare.percent(), std::nullopt);
}

TEST(BluetoothBatteryDevice, ShowsIdentityClampedBatteryReportAndNote) {
    struct Case {
        std::optional<int> percent;
        std::optional<BatteryStatus> expected;
    };
    // Readings are clamped to 0..100: 104 becomes 100 and -3 becomes 0. A missing reading stays a
    // successful result that holds nothing, not an error and not 0.
    const Case cases[] = {
        {104, BatteryStatus{100, std::nullopt}},
        {-3, BatteryStatus{0, std::nullopt}},
        {57, BatteryStatus{57, std::nullopt}},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        BluetoothBatteryDevice device(link(c.percent));
        EXPECT_EQ(device.battery().value(), c.expected);
        EXPECT_EQ(device.identify().value(), link(c.percent).identity);
        EXPECT_EQ(device.report(), link(c.percent).report());
        EXPECT_EQ(device.notes(), std::vector{DeviceNote::batteryOnlyByConnection});
    }
}
