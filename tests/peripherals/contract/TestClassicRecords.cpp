/*
 * Checks how Bluetooth Classic service records become texts, how a profile picks a service of a
 * device, and how a device and a link describe themselves. A service upper-cases its classes when
 * built; a profile checks the vendor and then looks for its own classes in its own order; a link
 * adds the channel of its service to the device's report. The helpers build devices that share
 * name and class, so the tests vary the PnP record and the services.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "peripherals/contract/ClassicLink.h"
#include "peripherals/contract/ClassicProfile.h"

using namespace cobaltine;

namespace classic_records_test {

ClassicService offering(std::vector<std::string> classes, std::optional<int> channel,
                        std::string name = "") {
    return ClassicService(std::move(classes), std::move(name), channel);
}

ClassicDevice headset(std::optional<ClassicDeviceID> id, std::vector<ClassicService> services) {
    return ClassicDevice{.name = "Headset",
                         .classMajor = 4,
                         .classMinor = 1,
                         .deviceID = id,
                         .services = std::move(services)};
}

const ClassicDeviceID apple{.source = 2, .vendor = 0x05AC, .product = 0x265, .version = 0x110};

}  // namespace classic_records_test

using namespace classic_records_test;

TEST(ClassicRecords, UuidTextsByLengthAndForm) {
    // The last twelve bytes here are the Bluetooth base UUID, so the text shrinks to the first
    // four, and to two when the upper two are zero. serial16 thus gives 1101, while wide16 keeps
    // 00011101 because of its 0x01.
    const Bytes serial16{0x00, 0x00, 0x11, 0x01, 0x00, 0x00, 0x10, 0x00,
                         0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    const Bytes wide16{0x00, 0x01, 0x11, 0x01, 0x00, 0x00, 0x10, 0x00,
                       0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    const Bytes vendor16{0x93, 0x1C, 0x7E, 0x8A, 0x54, 0x0F, 0x46, 0x86,
                         0xB7, 0x98, 0xE8, 0xDF, 0x0A, 0x2A, 0xD9, 0xF7};
    const struct {
        Bytes uuid;
        std::optional<std::string> text;
    } cases[] = {
        {{0x11, 0x01}, "1101"},
        {{0x0a, 0x0b}, "0A0B"},
        {{0x00, 0x00, 0x11, 0x01}, "1101"},
        {{0x00, 0x01, 0x11, 0x01}, "00011101"},
        {serial16, "1101"},
        {wide16, "00011101"},
        {vendor16, "931C7E8A-540F-4686-B798-E8DF0A2AD9F7"},
        {{}, std::nullopt},
        {{0x11}, std::nullopt},
        {{0x00, 0x11, 0x01}, std::nullopt},
        {Bytes(8, 0), std::nullopt},
    };
    // In this table 2, 4 and 16 bytes give a text. Lengths 0, 1, 3 and 8 give nothing, even when
    // the bytes are all zero.
    for (const auto& c : cases)
        EXPECT_EQ(ClassicService::text(c.uuid), c.text) << c.uuid.size() << " bytes";
}

TEST(ClassicRecords, ServiceUpperCasesItsClasses) {
    EXPECT_EQ(offering({"febe", "931c7e8a-540f"}, 3).classes,
              (std::vector<std::string>{"FEBE", "931C7E8A-540F"}));
}

TEST(ClassicRecords, TheProfilesOrderWinsAndServicesWithoutChannelAreNeverChosen) {
    // The empty first list admits devices of any vendor. The lower-case aaaa still matches, since
    // profile and service both upper-case their classes.
    const ClassicProfile profile("p", {}, {"aaaa", "BBBB"}, {});
    // The device's first service offers B, its second A: A is the profile's first choice.
    const ClassicDevice device =
        headset(std::nullopt, {offering({"AAAA"}, std::nullopt), offering({"BBBB"}, 1),
                               offering({"CCCC", "AAAA"}, 2), offering({"AAAA"}, 3)});
    // AAAA is looked for first. The service without a channel is skipped, and of the two left the
    // earlier one wins, so the result is channel 2, not 3, and not BBBB on channel 1.
    EXPECT_EQ(profile.service(device), offering({"CCCC", "AAAA"}, 2));
    // Without a channel on any A, B is taken.
    const ClassicDevice onlyB =
        headset(std::nullopt, {offering({"AAAA"}, std::nullopt), offering({"BBBB"}, 1)});
    EXPECT_EQ(profile.service(onlyB), offering({"BBBB"}, 1));
    EXPECT_EQ(profile.service(headset(std::nullopt, {offering({"DDDD"}, 4)})), std::nullopt);
}

TEST(ClassicRecords, VendorProfilesNeedTheDevicesPnpRecord) {
    const ClassicProfile vendor("v", {0x05AC}, {"1101"}, {});
    const ClassicProfile other("o", {0x009E}, {"1101"}, {});
    const ClassicProfile anyone("a", {}, {"AAAA"}, {});
    // The one service matches all three profiles by class, so the vendor alone decides: 0x05AC
    // equals that of the PnP record, 0x009E does not.
    const std::vector<ClassicService> services{offering({"1101", "AAAA"}, 5)};
    EXPECT_EQ(vendor.service(headset(apple, services)), services[0]);
    EXPECT_EQ(other.service(headset(apple, services)), std::nullopt);
    // Without any PnP record only a profile for any vendor claims the device.
    EXPECT_EQ(vendor.service(headset(std::nullopt, services)), std::nullopt);
    EXPECT_EQ(anyone.service(headset(std::nullopt, services)), services[0]);
}

TEST(ClassicRecords, ReportLinesIdentityAndTheLink) {
    const ClassicDevice device = headset(
        apple, {offering({"1101", "FEBE"}, 8, "Serial"), offering({"110B"}, std::nullopt, "")});
    // Vendor, product and version print in hex without a prefix. A missing channel prints as a
    // dash and an empty name as empty quotes, so the fields keep their places.
    EXPECT_EQ(device.report(), (std::vector<std::string>{"classic 4.1", "pnp 2 5ac:265 version 110",
                                                         "service 1101,FEBE «Serial» rfcomm 8",
                                                         "service 110B «» rfcomm -"}));
    // Differs from the full report only by leaving out the names with their quotes; classes, ids
    // and channels stay.
    EXPECT_EQ(device.anonymousReport(),
              (std::vector<std::string>{"classic 4.1", "pnp 2 5ac:265 version 110",
                                        "service 1101,FEBE rfcomm 8", "service 110B rfcomm -"}));

    const PeripheralIdentity identity = device.identity();
    EXPECT_EQ(identity.name, "Headset");
    EXPECT_EQ(identity.connection, Connection::bluetooth);
    EXPECT_EQ(identity.kind, PeripheralKind::headset);
    EXPECT_FALSE(identity.isRecognized);
    EXPECT_EQ(identity.firmware, std::nullopt);
    EXPECT_EQ(identity.serialNumber, std::nullopt);
    EXPECT_EQ(identity.product, (ProductID{0x05AC, 0x265}));
    // The records give no serial number, so the unit key rests on vendor and product alone.
    EXPECT_EQ(identity.unit, UnitKey(0x05AC, 0x265, std::nullopt));

    ClassicDevice bare = headset(std::nullopt, {});
    bare.classMajor = 5;
    bare.classMinor = 32;
    EXPECT_EQ(bare.report(), (std::vector<std::string>{"classic 5.32", "pnp -"}));
    // The name is still Headset, so the kind follows the device class and not the name: 4.1 is a
    // headset, 5.32 is unknown. Without a PnP record there is neither product nor unit.
    EXPECT_EQ(bare.identity().kind, PeripheralKind::unknown);
    EXPECT_EQ(bare.identity().product, std::nullopt);
    EXPECT_EQ(bare.identity().unit, std::nullopt);

    // The report needs no open channel, so the last member may be null. It repeats the device's
    // lines and ends with the channel of the service given here, or a dash if that has none, as
    // with services[1].
    const ClassicLink link{device.identity(), device, device.services[0], nullptr};
    std::vector<std::string> expected = device.report();
    expected.push_back("channel 8");
    EXPECT_EQ(link.report(), expected);
    const ClassicLink without{device.identity(), device, device.services[1], nullptr};
    EXPECT_EQ(without.report().back(), "channel -");
}
