/*
 * Runs the Swarm2Mouse driver against an emulated mouse and checks how it names itself, when it
 * reuses a status, when it closes a session and how it settles a write it could not verify. A
 * Swarm2Rig supplies the emulator, the exchange and a clock that the tests move by hand. Where
 * traffic matters, a test takes a mark, calls the driver and looks at what was sent after the
 * mark. Sleep and sensor contents are set on the emulator itself, so the driver learns of them by
 * its next exchange with the mouse.
 */
#include <gtest/gtest.h>

#include "Swarm2Rig.h"
#include "peripherals/device/Stored.h"

namespace cobaltine::turtlebeach::testing {
namespace {

using Swarm2::Selector;

TEST(Swarm2Mouse, TheProfileDrivesAnInterfaceWithTheCableCollectionOnTheCable) {
    // One receiver rig serves both mice, so the connection asserted below comes from what make()
    // is given and not from the rig. The second half changes the product and the interface
    // together, so the test pins the pair, not the effect of either alone.
    Swarm2Rig rig(Swarm2Rig::Connection::receiver);
    HIDInterface cable{.descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x11, 0x15,
                                      0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01,
                                      0xB1, 0x02, 0xC0}};
    DeviceCandidate candidate{.vendorID = 0x10F5, .productID = 0x5027, .name = "Burst II Pro"};
    const auto wired = std::dynamic_pointer_cast<Swarm2Mouse>(
        Swarm2Mouse::profile().make(rig.exchange, candidate, cable, rig.originals));
    ASSERT_TRUE(wired);
    EXPECT_FALSE(wired->byReceiver());
    EXPECT_EQ(wired->link().path().attempts, 5);
    EXPECT_EQ(wired->listing().connection, Connection::wired);

    candidate.productID = 0x5029;
    const auto wireless = std::dynamic_pointer_cast<Swarm2Mouse>(
        Swarm2Mouse::profile().make(rig.exchange, candidate, HIDInterface{}, rig.originals));
    ASSERT_TRUE(wireless);
    EXPECT_TRUE(wireless->byReceiver());
    EXPECT_EQ(wireless->link().path().attempts, 60);
    EXPECT_EQ(wireless->listing().connection, Connection::wireless);
    EXPECT_EQ(wireless->workerSuffix(), ".turtlebeach.swarm2");
}

TEST(Swarm2Mouse, AnUnlistedProductKeepsItsNameWithoutTheBrandAndIsNotRecognised) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    // The name is that of a listed model but the product 50FF is not listed, which shows that
    // recognition does not rest on the name.
    Swarm2Mouse device(rig.exchange, false, 0x50FF, "Turtle Beach Burst II Pro", "", rig.originals,
                       rig.pause(), rig.clock, rig.schedule());
    EXPECT_EQ(device.listedName(), "Burst II Pro");
    EXPECT_FALSE(device.listing().isRecognized);
    // This is the rig's own device, not the unlisted one above; the string it is made with comes
    // back as the serial number.
    const auto identity = rig.device("AB12CD")->identify();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->firmware, "1.23");
    EXPECT_EQ(identity->name, "Burst II Pro");
    EXPECT_EQ(identity->serialNumber, "AB12CD");
}

TEST(Swarm2Mouse, ThroughTheReceiverABatteryPollAnswersFromARecentStatusWithoutTraffic) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver);
    const auto device = rig.device();
    ASSERT_TRUE(device->identify());
    rig.advance(Seconds{0.5});  // the session closes
    // The poll below comes 0.5 + 99.5 = 100 s after identify() and still needs no traffic. With
    // the 301 s case further down, this brackets the age at which a status is too old.
    rig.advance(Seconds{99.5});
    auto mark = rig.mark();
    ASSERT_EQ(device->battery()->value().percent, 85);
    EXPECT_EQ(rig.mark(), mark);

    // While a session is open the status is read again.
    ASSERT_TRUE(device->profiles());
    mark = rig.mark();
    ASSERT_TRUE(device->battery());
    EXPECT_GT(rig.mark(), mark);
    rig.advance(Seconds{0.5});

    // 301 s after the last status read it is read again.
    rig.advance(Seconds{300.5});
    mark = rig.mark();
    ASSERT_TRUE(device->battery());
    EXPECT_GT(rig.mark(), mark);
}

TEST(Swarm2Mouse, MeansListTheAcknowledgedSettingsOnlyThroughTheReceiver) {
    Swarm2Rig cable(Swarm2Rig::Connection::cable);
    EXPECT_TRUE(cable.device()->means().empty());
    Swarm2Rig receiver(Swarm2Rig::Connection::receiver, Swarm2Rig::Events::withoutPermission);
    const auto means = receiver.device()->means();
    const Means needed = Means::needs(SystemPermission::inputMonitoring);
    EXPECT_EQ(means, (std::map<Stored, Means>{
                         {Stored::rate, needed},
                         {Stored::sensor(SensorSetting::motionSync), needed},
                         {Stored::activeProfile, needed},
                         {Stored::powerSwitch(PowerSwitch::saving), needed}}));
    Swarm2Rig silent(Swarm2Rig::Connection::receiver, Swarm2Rig::Events::none);
    // The map is empty here as on the cable, so an empty map does not by itself mean that the
    // settings can be written.
    EXPECT_TRUE(silent.device()->means().empty());
}

TEST(Swarm2Mouse, LeavingTheTemporaryModeClosesTheOpenSession) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver);
    const auto device = rig.device();
    ASSERT_TRUE(device->profiles());
    EXPECT_TRUE(rig.mouse->isSessionOpen());
    ASSERT_TRUE(device->leaveTemporaryMode());
    EXPECT_FALSE(rig.mouse->isSessionOpen());
    // No session is open by now, and leaving must still succeed.
    ASSERT_TRUE(device->leaveTemporaryMode());
}

// A rate write whose read-back finds the mouse asleep keeps its verification; the next read
// resolves it as the mouse shows the new rate, the old one or a third.
TEST(Swarm2Mouse, APendingVerificationIsResolvedByTheNextRead) {
    enum class Shows { wanted, before, third };
    for (const Shows shows : {Shows::wanted, Shows::before, Shows::third}) {
        Swarm2Rig rig(Swarm2Rig::Connection::receiver);
        const auto device = rig.device();
        const auto old = device->sensor();
        ASSERT_TRUE(old);
        // Lets the session used by the sensor read close before the mouse falls asleep.
        rig.advance(Seconds{0.5});
        Swarm2::Sensor wanted = *old;
        wanted.wired = wanted.wireless = 2000;
        rig.mouse->setAsleep(true);
        // apply() takes the order to send, the order that undoes it, the values before and after,
        // and the read that verifies the write. The undo order has to be kept with the pending
        // verification, as the third case sends it much later.
        EXPECT_EQ(device->apply<Swarm2::Sensor>(*wanted.rateOrder(), *old->rateOrder(), *old,
                                                wanted, [&] { return device->sensor(); })
                      .error(),
                  PeripheralError::asleep);
        EXPECT_TRUE(device->hasPending());
        rig.mouse->setAsleep(false);
        // The verification outlives this minute: the undo in the third case goes out after it.
        rig.advance(Seconds{60});
        Bytes block = rig.mouse->sensorBlock(0);
        // The bytes hold a rate index, not hertz: 0 is the rate the mouse started with, 1 is the
        // 2000 Hz asked for and 2 is a rate that nobody asked for.
        const std::uint8_t index = shows == Shows::wanted ? 1 : shows == Shows::before ? 0 : 2;
        block[1] = block[2] = index;
        rig.mouse->setSensorBlock(0, block);
        const auto mark = rig.mark();
        ASSERT_TRUE(device->sensorState()) << int(shows);
        EXPECT_FALSE(device->hasPending());
        const auto orders = rig.ordersSince(mark);
        // Order 0x10 is the sensor write. A mouse showing the wanted or the old rate settles the
        // matter without one; a third rate is put back.
        const bool undone = std::ranges::count(orders, std::uint8_t{0x10}) > 0;
        EXPECT_EQ(undone, shows == Shows::third) << int(shows);
        if (shows == Shows::third) {
            EXPECT_EQ(rig.mouse->sensorBlock(0)[2], 0);
        }
    }
}

TEST(Swarm2Mouse, AReportWhoseStatusTimesOutEndsThere) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    rig.mouse->setAsleep(true);
    EXPECT_EQ(rig.device()->report(),
              (std::vector<std::string>{"swarm2 product 5027 path cable",
                                        "swarm2 status -> timeout"}));
    rig.mouse->setAsleep(false);
    const auto lines = rig.device()->report();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "swarm2 status 10 09 00 23 01 00 00 00 00 55 00 87");
    // The first 26 characters are compared, which is the label and four bytes; the rest of the
    // table is left open.
    EXPECT_EQ(lines[6].substr(0, 26), "swarm2 buttons 00 00 01 01");
}

}  // namespace
}  // namespace cobaltine::turtlebeach::testing
