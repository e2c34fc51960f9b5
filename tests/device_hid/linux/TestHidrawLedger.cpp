#include <gtest/gtest.h>

#include "device_hid/linux/HidrawLedger.h"

using namespace cobaltine;

namespace {

using NodeEventKind = HidNodeEvent::Kind;

HidNode node(const std::string& name, std::uint64_t registryID) {
    HidNode n{.name = name};
    n.properties.registryID = registryID;
    return n;
}

// What sysfs shows now: the node names and the devices that hold them.
struct Sysfs {
    std::map<std::string, HidNode> present;
    HidrawLedger::Reader reader() const {
        return [this](const std::string& name) -> std::optional<HidNode> {
            const auto it = present.find(name);
            if (it == present.end()) return std::nullopt;
            return it->second;
        };
    }
};

}  // namespace

TEST(HidrawLedger, EventsThatRepeatTheListingAreDropped) {
    HidrawLedger ledger;
    Sysfs sysfs{{{"hidraw3", node("hidraw3", 10)}}};
    EXPECT_EQ(ledger.listed(node("hidraw3", 10)),
              (std::vector<HidNodeEvent>{{NodeEventKind::arrived, node("hidraw3", 10)}}));
    EXPECT_TRUE(ledger.listed(node("hidraw3", 10)).empty());
    // The add event of the node listed, queued while listing.
    EXPECT_TRUE(ledger.added("hidraw3", 10, sysfs.reader()).empty());
    EXPECT_EQ(ledger.removed("hidraw3", 10),
              (std::vector<HidNodeEvent>{{NodeEventKind::removed, node("hidraw3", 10)}}));
    EXPECT_TRUE(ledger.removed("hidraw3", 10).empty());
}

TEST(HidrawLedger, ANameTakenOverByALaterDevice) {
    // Device 9 left and device 10 took its node name before the listing; the queued events
    // still name device 9.
    HidrawLedger ledger;
    Sysfs sysfs{{{"hidraw3", node("hidraw3", 10)}}};
    ASSERT_EQ(ledger.listed(node("hidraw3", 10)).size(), 1u);
    EXPECT_TRUE(ledger.added("hidraw3", 9, sysfs.reader()).empty());
    EXPECT_TRUE(ledger.removed("hidraw3", 9).empty());
    EXPECT_TRUE(ledger.added("hidraw3", 10, sysfs.reader()).empty());

    // Device 10 leaves, 11 takes the name: one removal, one arrival.
    EXPECT_EQ(ledger.removed("hidraw3", 10).size(), 1u);
    sysfs.present["hidraw3"] = node("hidraw3", 11);
    EXPECT_EQ(ledger.added("hidraw3", 11, sysfs.reader()),
              (std::vector<HidNodeEvent>{{NodeEventKind::arrived, node("hidraw3", 11)}}));
}

TEST(HidrawLedger, AddsThatCannotBeReadOrBelongToALaterDevice) {
    HidrawLedger ledger;
    Sysfs sysfs;
    // Gone before it could be read: nothing, and its removal is nothing either.
    EXPECT_TRUE(ledger.added("hidraw1", 4, sysfs.reader()).empty());
    EXPECT_TRUE(ledger.removed("hidraw1", 4).empty());
    // The add of device 4, read when device 5 already holds the name: device 5's own add reports
    // it.
    sysfs.present["hidraw1"] = node("hidraw1", 5);
    EXPECT_TRUE(ledger.added("hidraw1", 4, sysfs.reader()).empty());
    EXPECT_EQ(ledger.added("hidraw1", 5, sysfs.reader()).size(), 1u);
    // An event whose path names no device counts as the node there now.
    EXPECT_TRUE(ledger.added("hidraw1", std::nullopt, sysfs.reader()).empty());
    EXPECT_EQ(ledger.removed("hidraw1", std::nullopt).size(), 1u);
}

TEST(HidrawLedger, RegistryIDOfAnEventPath) {
    EXPECT_EQ(
        HidrawLedger::registryIDOfPath(
            "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:1532:0084.000A/hidraw/hidraw3"),
        10u);
    EXPECT_EQ(HidrawLedger::registryIDOfPath(
                  "/devices/virtual/misc/uhid/0005:1532:008A.0003/hidraw/hidraw0"),
              3u);
    EXPECT_EQ(HidrawLedger::registryIDOfPath("/devices/virtual/hidraw3"), std::nullopt);
    EXPECT_EQ(HidrawLedger::registryIDOfPath("/hidraw/hidraw3"), std::nullopt);
}
