/*
 * Drives the source for classic Bluetooth devices with a simulated platform and an executor whose
 * time moves only when a test advances it. The platform reports connected devices, the source
 * reads their service records, matches them with its profiles and hands complete candidate lists
 * to the callback, which the fixture collects in `published`. A test adds devices, calls
 * `start()`, moves time forward and compares those lists; opening a candidate then gives the
 * profile's driver or, for an unclaimed headset, a plain system device. The tests also cover
 * retries of failed reads, disconnection and a late permission.
 */
#include <gtest/gtest.h>

#include "ClassicBench.h"
#include "device_hid/HIDError.h"
#include "peripherals/contract/ClassicLink.h"
#include "peripherals/contract/SystemDevice.h"
#include "runtime/LogCapture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr const char* claimedAddress = "00:1B:66:00:00:01";
constexpr const char* headsetAddress = "00:1B:66:00:00:02";

// A driver's device object that keeps the link it was made with.
struct LinkedDevice final : Peripheral {
    explicit LinkedDevice(ClassicLink made) : link(std::move(made)) {}
    Result<PeripheralIdentity> identify() override { return link.identity; }
    // An empty optional is a successful answer without a reading, not an error.
    Result<std::optional<BatteryStatus>> battery() override { return std::nullopt; }
    std::vector<std::string> report() override { return link.report(); }
    // Public so that a test can reach the channel the source handed over and go on using it after
    // a disconnection.
    ClassicLink link;
};

struct ClassicSourceTest : ::testing::Test {
    ClassicBench bench;
    std::vector<std::vector<DeviceCandidate>> published;
    // Declared last and so released first: the callback given in `start()` writes to `published`,
    // and the source uses `bench`.
    std::shared_ptr<ClassicSource> source;

    void SetUp() override {
        // The source is built but not started, so each test can first add devices or withdraw the
        // permission. The one profile is for vendor 0x009E and service 1101.
        source = std::make_shared<ClassicSource>(
            std::vector<ClassicProfile>{ClassicProfile(
                "bose", {0x009E}, {"1101"},
                [](const ClassicLink& link) { return std::make_shared<LinkedDevice>(link); })},
            bench.platform);
    }

    void start() {
        source->start(
            [this](std::vector<DeviceCandidate> c) { published.push_back(std::move(c)); });
        // Runs what is due now and leaves timers alone, so a delayed record read is still open
        // when this returns.
        bench.executor->runUntilIdle();
    }

    // A headset of another vendor, which no profile claims.
    SimulatedClassicPlatform::Device unclaimedHeadset() {
        return classicHeadset(headsetAddress, "Other Headset", 0x05AC);
    }

    // Built from the address, name, vendor and product that the source should find, not taken from
    // its output, so comparing the two also checks the id.
    DeviceCandidate claimedCandidate() {
        return classicCandidate(claimedAddress, "Bose QC", 0x009E, 0x4020);
    }
    DeviceCandidate headsetCandidate() {
        return classicCandidate(headsetAddress, "Other Headset", 0x05AC, 0x4020);
    }

    // `peripheral()` waits for the classic queue, so it has to be called from outside it; the
    // death test at the end shows what happens otherwise.
    AnyResult<std::shared_ptr<Peripheral>> open(const DeviceCandidate& candidate) {
        return bench.offQueue([&] { return source->peripheral(candidate); });
    }
};

}  // namespace

TEST_F(ClassicSourceTest, AClaimedDeviceAndAnUnclaimedHeadsetArePublishedInIdOrder) {
    bench.platform->add(unclaimedHeadset());
    bench.platform->add(classicHeadset(claimedAddress, "Bose QC"));
    // A connected device of another class that no profile claims, and a disconnected headset.
    auto keyboard = classicHeadset("00:1B:66:00:00:03", "Keyboard", 0x05AC);
    keyboard.paired.classMajor = 5;
    bench.platform->add(keyboard);
    auto away = classicHeadset("00:1B:66:00:00:04", "Away", 0x009E);
    // Its vendor is the one the profile names, so only the missing connection keeps it out.
    away.paired.isConnected = false;
    bench.platform->add(away);
    LogCapture logs;
    start();

    std::vector<DeviceCandidate> expected{claimedCandidate(), headsetCandidate()};
    // The unclaimed headset was added first, so sorting by id shows that the order does not come
    // from the order of arrival.
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    // Exactly one list, holding both devices, rather than one list for each.
    ASSERT_EQ(published, std::vector<std::vector<DeviceCandidate>>{expected});
    // Three are connected: the claimed device, the headset and the keyboard. The last is counted
    // but not recognised, and the disconnected headset is not counted at all.
    EXPECT_EQ(logs.messages("bluetooth"),
              std::vector<std::string>{"clásico: 2 reconocidos de 3 conectados"});
    // Each at its address, the place its HID nodes give: two units of a model stay apart.
    EXPECT_EQ(claimedCandidate().location, 0x001B66000001);
    EXPECT_EQ(headsetCandidate().location, 0x001B66000002);

    const auto claimed = open(claimedCandidate());
    ASSERT_TRUE(claimed);
    const auto& link = dynamic_cast<LinkedDevice&>(**claimed).link;
    EXPECT_EQ(link.service.channel, benchChannel);
    EXPECT_EQ(link.identity.kind, PeripheralKind::headset);
    EXPECT_EQ(link.identity.product, (ProductID{0x009E, 0x4020}));
    // Vendor ids are printed in hex without leading zeros, so 0x009E appears as 9e. A dash stands
    // for what is absent, such as a channel here or the profile of the unclaimed headset below,
    // whose lines also leave out the service names.
    EXPECT_EQ(
        source->detection(claimedCandidate()),
        (std::vector<std::string>{"profile bose", "classic 4.1", "pnp 1 9e:4020 version 100",
                                  "service 1101 «Serial» rfcomm 3", "service 1200 «» rfcomm -"}));
    // The same object until the device goes away.
    EXPECT_EQ(*open(claimedCandidate()), *claimed);

    const auto headset = open(headsetCandidate());
    ASSERT_TRUE(headset);
    // No profile made this object, so it has to be the general one; the pointer form of the cast
    // lets the next line fail the test instead of throwing.
    auto* system = dynamic_cast<SystemDevice*>(headset->get());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(*system->battery(), std::optional<BatteryStatus>());
    EXPECT_EQ(system->identify()->kind, PeripheralKind::headset);
    EXPECT_EQ(source->detection(headsetCandidate()),
              (std::vector<std::string>{"profile -", "classic 4.1", "pnp 1 5ac:4020 version 100",
                                        "service 1101 rfcomm 3", "service 1200 rfcomm -"}));

    // Unknown candidates.
    DeviceCandidate unknown = claimedCandidate();
    // Only the id changes, which shows that lookup goes by id and that matching the other fields
    // is not enough.
    unknown.id += 1;
    EXPECT_EQ(source->detection(unknown), std::vector<std::string>{"classic -"});
    EXPECT_EQ(open(unknown).error(), HIDError::notFound().any());
    EXPECT_TRUE(source->interfaces(claimedCandidate()).empty());
}

TEST_F(ClassicSourceTest, AnUnchangedRefreshPublishesAndLogsNothing) {
    bench.platform->add(classicHeadset(claimedAddress, "Bose QC"));
    start();
    ASSERT_EQ(published.size(), 1u);
    // Created after the first publication, so the line logged for that one is not captured.
    LogCapture logs;
    // A change event whose device list is the same: a headset of another class joins unclaimed.
    auto keyboard = classicHeadset("00:1B:66:00:00:03", "Keyboard", 0x05AC);
    keyboard.paired.classMajor = 5;
    bench.platform->add(keyboard);
    bench.executor->runUntilIdle();
    EXPECT_EQ(published.size(), 1u);
    EXPECT_TRUE(logs.messages("bluetooth").empty());
}

TEST_F(ClassicSourceTest, ADisconnectionRetiresTheHeldDriversChannel) {
    bench.platform->add(classicHeadset(claimedAddress, "Bose QC"));
    start();
    const auto opened = open(claimedCandidate());
    ASSERT_TRUE(opened);
    const auto channel = dynamic_cast<LinkedDevice&>(**opened).link.channel;
    // Proves that the channel works first, so that the failure further down can only come from the
    // disconnection.
    ASSERT_TRUE(bench.offQueue([&] { return channel->write({0x01}); }));

    bench.platform->setConnected(claimedAddress, false);
    EXPECT_TRUE(bench.settle([&] { return published.size() == 2; }));
    EXPECT_TRUE(published.back().empty());
    // The device is back, but the driver held on to the retired channel.
    bench.platform->setConnected(claimedAddress, true);
    EXPECT_TRUE(bench.settle([&] { return published.size() == 3; }));
    EXPECT_EQ(published.back(), std::vector<DeviceCandidate>{claimedCandidate()});
    // Retirement is final for this channel object. The device is connected again, but a driver
    // from the earlier connection must not write into the new one.
    EXPECT_EQ(bench.offQueue([&] { return channel->write({0x02}); }),
              fail(PeripheralError::transport));
    // The candidate, republished under the same id, gets a new driver.
    const auto rebuilt = open(claimedCandidate());
    ASSERT_TRUE(rebuilt);
    // `opened` still holds the old driver, so the new one cannot reuse its address and the
    // comparison of pointers is reliable.
    EXPECT_NE(*rebuilt, *opened);
}

// A headset is looked at once its records are read: one publication, under the id its PnP
// record gives, never first as an unclaimed headset of vendor 0.
TEST_F(ClassicSourceTest, RecordsThatComeLateArePublishedOnceUnderTheRealId) {
    auto claimed = classicHeadset(claimedAddress, "Bose QC");
    // The two delays separate the publications: the other headset is ready at 1 s, this one at 3
    // s.
    claimed.sdpDelay = Seconds{3.0};
    auto other = unclaimedHeadset();
    other.sdpDelay = Seconds{1.0};
    bench.platform->add(claimed);
    bench.platform->add(other);
    start();
    EXPECT_TRUE(published.empty());
    bench.executor->advance(Seconds{1.0});
    EXPECT_EQ(published, std::vector<std::vector<DeviceCandidate>>{{headsetCandidate()}});
    bench.executor->advance(Seconds{2.0});
    std::vector<DeviceCandidate> both{claimedCandidate(), headsetCandidate()};
    std::sort(both.begin(), both.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(published.size(), 2u);
    EXPECT_EQ(published.back(), both);
    // Longer than the longest retry wait of 120 s. The read count of 1 below shows that a
    // successful read sets no further one.
    bench.executor->advance(Seconds{300.0});
    EXPECT_EQ(published.size(), 2u);
    EXPECT_EQ(bench.platform->sdpReads(claimedAddress), 1);
}

// A failed read shows the headset without its records; the read is tried again while the device
// stays connected, and its records then replace it under the real id.
TEST_F(ClassicSourceTest, AFailedReadIsTriedAgainAndEndsUnderTheRealId) {
    auto device = classicHeadset(claimedAddress, "Bose QC");
    device.sdpFailures = 1;
    bench.platform->add(device);
    start();
    // Vendor and product are 0 because both come from the records, so this candidate has another
    // id than the real one.
    const DeviceCandidate withoutRecords = classicCandidate(claimedAddress, "Bose QC", 0, 0);
    EXPECT_EQ(published, std::vector<std::vector<DeviceCandidate>>{{withoutRecords}});
    // Stops just short of the first retry; the next 0.1 s completes the 5 s.
    bench.executor->advance(Seconds{4.9});
    EXPECT_EQ(bench.platform->sdpReads(claimedAddress), 1);
    bench.executor->advance(Seconds{0.1});
    // The second list holds only the real candidate: the provisional one is replaced, not kept
    // beside it.
    EXPECT_EQ(published, (std::vector<std::vector<DeviceCandidate>>{{withoutRecords},
                                                                    {claimedCandidate()}}));
    EXPECT_TRUE(open(claimedCandidate()).has_value());
    bench.executor->advance(Seconds{300.0});
    EXPECT_EQ(published.size(), 2u);
    EXPECT_EQ(bench.platform->sdpReads(claimedAddress), 2);
}

// Reads that keep failing are tried 5, 30 and 120 s after each failure, then no more; a device
// that disconnects is not read again, and its next connection starts over.
TEST_F(ClassicSourceTest, FailedReadsAreTriedThreeTimesWhileConnected) {
    auto device = classicHeadset(claimedAddress, "Bose QC");
    device.sdp = SimulatedClassicPlatform::Sdp::fails;
    bench.platform->add(device);
    start();
    // Each step gives the seconds to advance and the total of reads afterwards. The retries fall
    // at 5, 35 and 155 s from the start, since each wait counts from the previous failure, and the
    // last 600 s add none. Checking 0.1 s before each one also catches a retry that comes too
    // early.
    const struct {
        double after;
        int reads;
    } schedule[] = {{4.9, 1}, {0.1, 2}, {29.9, 2}, {0.1, 3}, {119.9, 3}, {0.1, 4}, {600.0, 4}};
    for (const auto& step : schedule) {
        bench.executor->advance(Seconds{step.after});
        EXPECT_EQ(bench.platform->sdpReads(claimedAddress), step.reads) << step.after;
    }
    // Every failure leads to the same list, so the repeats publish nothing.
    EXPECT_EQ(published.size(), 1u);

    bench.platform->setConnected(claimedAddress, false);
    bench.executor->runUntilIdle();
    bench.platform->setConnected(claimedAddress, true);
    bench.executor->runUntilIdle();
    // Four reads belong to the first connection, and the new one begins with a read of its own.
    EXPECT_EQ(bench.platform->sdpReads(claimedAddress), 5);
    bench.platform->setConnected(claimedAddress, false);
    // Passes the 5 s mark at which the failed fifth read would have been repeated.
    bench.executor->advance(Seconds{10.0});
    EXPECT_EQ(bench.platform->sdpReads(claimedAddress), 5);
}

TEST_F(ClassicSourceTest, RecordsThatFailOrDoNotDecodeLeaveTheDeviceUnclaimed) {
    auto malformed = classicHeadset(claimedAddress, "Bose QC");
    malformed.paired.classMajor = 2;  // not a headset: without its records it is not shown
    malformed.records.pop_back();     // the last record ends past the answer
    bench.platform->add(malformed);
    start();
    // Both ways to a publication are closed: there are no decoded records for a profile to match,
    // and the device is not of the headset class that is shown without them.
    EXPECT_TRUE(published.empty());
}

TEST_F(ClassicSourceTest, WithoutPermissionNothingIsPublishedUntilAGrantWithin120Seconds) {
    bench.platform->setGranted(false);
    bench.platform->add(classicHeadset(claimedAddress, "Bose QC"));
    start();
    EXPECT_TRUE(published.empty());

    // Starts a watch for the permission, which is still refused here; without the request nothing
    // would notice the later grant.
    source->accessRequested();
    bench.executor->runUntilIdle();
    bench.executor->advance(Seconds{100});
    EXPECT_TRUE(published.empty());
    bench.platform->setGranted(true);
    // The watch sees the grant within these 2 s, at 102 s of its 120.
    bench.executor->advance(Seconds{2});
    ASSERT_EQ(published.size(), 1u);

    // Active already: a further request does nothing.
    source->accessRequested();
    bench.executor->runUntilIdle();
    // No timer is left, so the second request did not start another watch.
    EXPECT_EQ(bench.executor->pendingTimers(), 0u);
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(ClassicSourceTest, AGrantAfter120SecondsWaitsForTheNextRequest) {
    bench.platform->setGranted(false);
    bench.platform->add(classicHeadset(claimedAddress, "Bose QC"));
    start();
    source->accessRequested();
    bench.executor->runUntilIdle();
    bench.executor->advance(Seconds{122});
    // The watch has ended by itself, which is why the grant that follows goes unnoticed for 10 s.
    EXPECT_EQ(bench.executor->pendingTimers(), 0u);
    bench.platform->setGranted(true);
    bench.executor->advance(Seconds{10});
    EXPECT_TRUE(published.empty());
    source->accessRequested();
    // With the permission already there, the request publishes without any time passing.
    bench.executor->runUntilIdle();
    EXPECT_EQ(published.size(), 1u);
}

TEST(ClassicSourceDeathTest, OpeningOnTheClassicQueueStopsTheProgram) {
    // This style runs the test binary again for the child process instead of going on from a plain
    // fork, which is unreliable once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call is made directly, without the detour of `open()`, so it runs where the classic
    // queue's own work runs. Waiting there could never end, and the source stops the program
    // instead.
    EXPECT_DEATH(
        {
            ClassicBench bench;
            const auto source = std::make_shared<ClassicSource>(
                std::vector<ClassicProfile>{ClassicProfile("p", {}, {"FEBE"}, {})}, bench.platform);
            (void)source->peripheral(classicCandidate(claimedAddress, "x", 0, 0));
        },
        "wait for itself");
}
