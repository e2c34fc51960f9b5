/*
 * Pins down what the Logitech driver announces about itself: one HID profile, the Bluetooth match
 * data and one protocol entry with its tested devices. The first test compares these values and
 * also calls the profile's own factory over an emulated receiver, with originals kept in memory,
 * to see that a LogitechMouse comes out. The second reads the catalog from several threads at once
 * and compares addresses, so it passes only when every read gives the same object.
 */
#include <gtest/gtest.h>

#include <future>

#include "logitech_device/LogitechCatalog.h"
#include "logitech_device/LogitechFixture.h"

namespace cobaltine::logitech {
namespace {

TEST(LogitechCatalog, HoldsItsProfilesAndProtocolEntry) {
    const DriverCatalog& catalog = driverCatalog();
    EXPECT_EQ(catalog.brand, "Logitech");
    EXPECT_TRUE(catalog.controls.empty());
    EXPECT_TRUE(catalog.features.empty());
    EXPECT_TRUE(catalog.usages.empty());
    EXPECT_TRUE(catalog.classic.empty());
    EXPECT_FALSE(catalog.system.has_value());

    // A fatal check, because front() on an empty vector is undefined; the protocols below are
    // guarded the same way.
    ASSERT_EQ(catalog.profiles.size(), 1u);
    const HIDProfile& profile = catalog.profiles.front();
    EXPECT_EQ(profile.id, "logitech");
    EXPECT_EQ(profile.vendorID, 0x046D);
    EXPECT_EQ(profile.productIDs, std::nullopt);
    EXPECT_EQ(profile.usagePage, 0xFF00);
    EXPECT_EQ(profile.usage, std::nullopt);
    EXPECT_EQ(profile.lowEnergy, (HIDUsage{0xFF43, 0x0202}));
    EXPECT_FALSE(profile.confirm);
    // The format depends on the number passed: 19 gives none, while 20 and 64 both give the HID++
    // format.
    EXPECT_EQ(profile.format(19), std::nullopt);
    EXPECT_EQ(profile.format(20), HIDPP::format());
    EXPECT_EQ(profile.format(64), HIDPP::format());
    const auto made = profile.make(LogitechEmulator::receiver(), HIDPP::format(), DeviceCandidate{},
                                   std::make_shared<MemoryOriginals>());
    // The cast gives null if the factory made another type, so the check after it has to stop the
    // test before the pointer is used.
    const auto* mouse = dynamic_cast<LogitechMouse*>(made.get());
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->device(), std::nullopt) << "nothing is sent at creation";

    ASSERT_TRUE(catalog.bluetooth.has_value());
    EXPECT_EQ(catalog.bluetooth->manufacturers, std::set<std::string>{"Logitech"});
    EXPECT_EQ(catalog.bluetooth->vendorIDs, std::set<int>{0x046D});
    EXPECT_TRUE(catalog.bluetooth->models.empty());
    EXPECT_EQ(catalog.bluetooth->service, std::nullopt);
    EXPECT_FALSE(catalog.bluetooth->make) << "the battery-only device";

    ASSERT_EQ(catalog.protocols.size(), 1u);
    const ProtocolEntry& entry = catalog.protocols.front();
    EXPECT_EQ(entry.name, "HID++ 2.0");
    EXPECT_EQ(entry.company, "Logitech");
    EXPECT_EQ(entry.identifier, "HID FF00, FF43:0202");
    EXPECT_EQ(entry.kinds, (std::vector{PeripheralKind::mouse, PeripheralKind::keyboard}));
    EXPECT_EQ(entry.connections,
              (std::vector{Connection::wired, Connection::wireless, Connection::bluetooth}));
    struct Tried {
        const char* name;
        int product;
        Connection connection;
    };
    // The G309 is listed once per connection under the same product ID. The order counts, since
    // the loop compares entry by entry at the same index.
    const std::vector<Tried> tried{{"PRO X Superlight 2", 0xC54D, Connection::wireless},
                                   {"G309", 0xB03C, Connection::bluetooth},
                                   {"G309", 0xB03C, Connection::wireless}};
    // Equal sizes keep the loop's index valid in both lists.
    ASSERT_EQ(entry.tested.size(), tried.size());
    for (std::size_t i = 0; i < tried.size(); ++i) {
        EXPECT_EQ(entry.tested[i].name, tried[i].name);
        EXPECT_EQ(entry.tested[i].product, (ProductID{0x046D, tried[i].product}));
        EXPECT_EQ(entry.tested[i].kind, PeripheralKind::mouse);
        EXPECT_EQ(entry.tested[i].connection, tried[i].connection);
        EXPECT_EQ(entry.tested[i].source.kind, Provenance::Kind::hardware);
        EXPECT_FALSE(entry.tested[i].source.note.empty());
    }
}

TEST(LogitechCatalog, IsBuiltOnceWhicheverThreadReadsFirst) {
    std::vector<std::future<const DriverCatalog*>> reads;
    // The async launch policy gives each read a thread of its own; the default policy could put
    // them off until get() and run them one after another here.
    for (int i = 0; i < 4; ++i)
        reads.push_back(std::async(std::launch::async, [] { return &driverCatalog(); }));
    for (auto& read : reads)
        EXPECT_EQ(read.get(), &driverCatalog());
    // The same address twice means that profile() returns a lasting object, not one built for each
    // call.
    EXPECT_EQ(&LogitechMouse::profile(), &LogitechMouse::profile());
}

}  // namespace
}  // namespace cobaltine::logitech
