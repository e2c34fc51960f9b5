/*
 * Checks the selector that lets the user choose among connected devices. It stays hidden and has
 * no choice control until setDevices gives it two or more entries; a click then reports the id of
 * the entry, not its name. Further calls with the same devices must keep the existing control and
 * only move its mark.
 */
#include <QApplication>

#include <gtest/gtest.h>

#include "app/kit/DeviceSelector.h"
#include "app/kit/SegmentButton.h"

namespace cobaltine {
namespace {

// The second name looks like markup, so the tests can see that names are shown letter by letter.
const std::vector<DeviceEntry> two{{"usb:1532:00b7", "Viper"}, {"ble:aa", "<img src=x>"}};

TEST(DeviceSelector, HiddenWithFewerThanTwoDevices) {
    DeviceSelector selector("Device", {});
    for (const auto& devices : {std::vector<DeviceEntry>{}, std::vector{two[0]}}) {
        selector.setDevices(devices, std::nullopt);
        EXPECT_TRUE(selector.isHidden());
        EXPECT_EQ(selector.choice(), nullptr);
    }
    selector.setDevices(two, "usb:1532:00b7");
    EXPECT_FALSE(selector.isHidden());
    // Dropping from two devices to one must hide a selector that was already showing.
    selector.setDevices({two[1]}, "ble:aa");
    EXPECT_TRUE(selector.isHidden());
}

TEST(DeviceSelector, NamesInOrderAndAPickGivesTheId) {
    std::vector<std::string> picked;
    DeviceSelector selector("Device", [&](const std::string& id) { picked.push_back(id); });
    selector.setDevices(two, "ble:aa");
    Choice<std::string>* choice = selector.choice();
    ASSERT_NE(choice, nullptr);
    SegmentStrip* strip = choice->segmented();
    ASSERT_EQ(strip->count(), 2);
    EXPECT_EQ(strip->segment(0)->text(), "Viper");
    EXPECT_EQ(strip->segment(1)->text(), "<img src=x>");
    EXPECT_TRUE(strip->segment(1)->isSelected());
    EXPECT_EQ(choice->dropdown()->itemText(1), "<img src=x>");
    EXPECT_EQ(choice->dropdown()->accessibleName(), "Device");
    strip->segment(0)->click();
    strip->segment(1)->click();
    EXPECT_EQ(picked, (std::vector<std::string>{"usb:1532:00b7", "ble:aa"}));

    // The same devices with another selection keep the choice and move the mark.
    selector.setDevices(two, "usb:1532:00b7");
    // The same pointer means the control was kept and not built anew. The test relies on this too,
    // as it goes on using the `strip` taken from it earlier.
    EXPECT_EQ(selector.choice(), choice);
    EXPECT_TRUE(strip->segment(0)->isSelected());
    // So does a new battery reading.
    auto read = two;
    read[0].batteryPercent = 80;
    selector.setDevices(read, "usb:1532:00b7");
    EXPECT_EQ(selector.choice(), choice);
    // A selection that names no device marks none.
    selector.setDevices(two, "gone");
    EXPECT_FALSE(strip->segment(0)->isSelected());
    EXPECT_FALSE(strip->segment(1)->isSelected());
}

}  // namespace
}  // namespace cobaltine
