/*
 * Follows the mouse's events from the raw bytes to the change notices a consumer receives. Asking
 * for notices starts a thread that opens the event channel and writes block 0x08 to assert
 * presence; each event then arrives through the fake door, may renew presence or empty the cache,
 * and comes out of the stream as a notice or not at all. Tests wait for presence before they send,
 * since sending needs an opened channel. Rig, door and device share one fake clock, so the age of
 * presence is set by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "BurstAirRig.h"
#include "tests/support/FakeEventDoor.h"
#include "turtle_beach_device/BurstAirMouse.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using namespace cobaltine::turtlebeach::testing;

namespace {

// Waits (a bounded real time) until `done` holds.
template <class Done>
bool burstAirEventually(Done done) {
    // The notices run on a real thread, so this wait is bounded by the real clock and not by the
    // fake one. A condition that never comes true gives false after ten seconds, which fails the
    // test instead of hanging it. The condition is called many times and must bear repeating.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The kind sits at index 2 and the detail at index 3, the two bytes that the tests vary.
Bytes burstAirEvent(std::uint8_t kind, std::uint8_t detail) {
    return {0x03, 0x00, kind, detail, 0x00, 0x00, 0x00, 0x00};
}

// A cable mouse whose event interface is a fake door on the rig's clock.
struct BurstAirNoticeRig {
    BurstAirNoticeRig()
        : door(std::make_shared<FakeEventDoor>(clock)),
          rig(BurstAirRig::Connection::cable, 0, door->source()),
          device(std::make_shared<BurstAirMouse>(rig.exchange, 0x5002, "Burst II Air", nullptr,
                                                 rig.pause(), clock)) {}

    // Sends an event through the channel the notices opened.
    void send(Bytes event) const { door->opened().back()->arrive(std::move(event)); }
    // Counts the headers that open a write of block 0x08: the second byte is 1 for a write and 0
    // for a read, and the third names the block. A repeated run sends its header again and so
    // counts again. The size check keeps short payloads from being indexed.
    [[nodiscard]] long presenceWrites() const {
        const auto all = rig.payloads();
        return std::ranges::count_if(all, [](const Bytes& p) {
            return p.size() >= 3 && p[0] == 0x40 && p[1] == 0x01 && p[2] == 0x08;
        });
    }

    // Members are built in this order, and each needs the ones above it: the door takes the clock,
    // the rig takes the door's source, and the device takes the rig's exchange.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeEventDoor> door;
    BurstAirRig rig;
    // Held by pointer so that a test can let go of the device before the rig ends.
    std::shared_ptr<BurstAirMouse> device;
};

const ChangeNotice burstAirBatteryNotice{
    {Capability::profiles, Capability::pointer, Capability::rate, Capability::sensor,
     Capability::inputs, Capability::power, Capability::switches},
    true};

}  // namespace

TEST(BurstAirNotices, MapsEachEventToItsNotice) {
    EXPECT_EQ(BurstAirMouse::notice(burstAirEvent(0x08, 0x00)), burstAirBatteryNotice);
    // The detail decides for kind 0x08: 0x00 gives the wide notice, 0x01 gives none. An unknown
    // kind and an event too short to have a detail give none either.
    EXPECT_EQ(BurstAirMouse::notice(burstAirEvent(0x08, 0x01)), std::nullopt);
    EXPECT_EQ(BurstAirMouse::notice(burstAirEvent(0x20, 0x07)),
              (ChangeNotice{{Capability::profiles, Capability::pointer, Capability::rate,
                             Capability::sensor, Capability::inputs},
                            false}));
    EXPECT_EQ(BurstAirMouse::notice(burstAirEvent(0xB0, 0x02)),
              (ChangeNotice{{Capability::pointer}, false}));
    EXPECT_EQ(BurstAirMouse::notice(burstAirEvent(0xD0, 0x00)),
              (ChangeNotice{{Capability::rate}, false}));
    EXPECT_EQ(BurstAirMouse::notice(burstAirEvent(0x10, 0x00)), std::nullopt);
    EXPECT_EQ(BurstAirMouse::notice(Bytes{0x03, 0x00, 0xB0}), std::nullopt);
}

TEST(BurstAirNotices, EndAtOnceWithoutAnEventChannel) {
    BurstAirRig rig(BurstAirRig::Connection::lowEnergy);
    BurstAirMouse device(rig.exchange, 0x5003, "Burst II Air", nullptr, rig.pause(), rig.clock);
    auto notices = device.notices();
    // A wait of zero could also come back empty on a live stream; isFinished() is what shows that
    // this one has ended.
    EXPECT_EQ(notices.next(Seconds{0}), std::nullopt);
    EXPECT_TRUE(notices.isFinished());
    EXPECT_TRUE(device.leaveTemporaryMode().has_value());
    EXPECT_TRUE(rig.mouse->received().empty());
    EXPECT_EQ(device.announces(),
              (ChangeNotice{{Capability::pointer, Capability::profiles, Capability::rate}, false}));
}

TEST(BurstAirNotices, AssertPresenceAgainOnlyWhenItIsOld) {
    BurstAirNoticeRig f;
    auto notices = f.device->notices();
    ASSERT_TRUE(burstAirEventually([&] { return f.device->link().isPresent(); }));
    EXPECT_EQ(f.rig.mouse->block(0x08), Bytes{0x01});
    EXPECT_EQ(f.presenceWrites(), 1);

    // Six seconds make presence old, so the next event renews it, while two seconds after that
    // renewal do not. Eight seconds have then passed since the first write, so the age must count
    // from the latest one. The writes are counted right after next(), which relies on presence
    // being renewed before the notice is handed over.
    f.clock->advance(Seconds{6});
    f.send(burstAirEvent(0x08, 0x00));
    EXPECT_EQ(notices.next(Seconds{10}), burstAirBatteryNotice);
    EXPECT_EQ(f.presenceWrites(), 2);
    f.clock->advance(Seconds{2});
    f.send(burstAirEvent(0x08, 0x00));
    EXPECT_EQ(notices.next(Seconds{10}), burstAirBatteryNotice);
    EXPECT_EQ(f.presenceWrites(), 2);
    // 0x08 0x01 yields nothing: the next notice is the button's.
    f.send(burstAirEvent(0x08, 0x01));
    f.send(burstAirEvent(0xB0, 0x01));
    EXPECT_EQ(notices.next(Seconds{10}), (ChangeNotice{{Capability::pointer}, false}));

    // Leaving switches presence off once.
    ASSERT_TRUE(f.device->leaveTemporaryMode().has_value());
    EXPECT_EQ(f.rig.mouse->block(0x08), Bytes{0x00});
    EXPECT_EQ(f.presenceWrites(), 3);
    EXPECT_TRUE(f.device->leaveTemporaryMode().has_value());
    EXPECT_EQ(f.presenceWrites(), 3);
}

TEST(BurstAirNotices, ARateEventInAPassEmptiesTheCache) {
    BurstAirNoticeRig f;
    auto notices = f.device->notices();
    ASSERT_TRUE(burstAirEventually([&] { return f.device->link().isPresent(); }));
    // Counts the read headers of the sensor block, so a read answered from the pass's cache leaves
    // the number as it was.
    const auto sensorReads = [&] {
        const auto all = f.rig.payloads();
        return std::ranges::count_if(all, [](const Bytes& p) {
            return p.size() >= 3 && p[0] == 0x40 && p[1] == 0x00 && p[2] == 0x02;
        });
    };
    f.device->beginPass();
    ASSERT_TRUE(f.device->sensor(0).has_value());
    ASSERT_TRUE(f.device->sensor(0).has_value());
    EXPECT_EQ(sensorReads(), 1);
    f.send(burstAirEvent(0xD0, 0x00));
    // Taking the notice first makes sure the thread has dealt with the event; a sensor read before
    // that could still be served from the cache.
    EXPECT_EQ(notices.next(Seconds{10}), (ChangeNotice{{Capability::rate}, false}));
    ASSERT_TRUE(f.device->sensor(0).has_value());
    EXPECT_EQ(sensorReads(), 2);
    f.device->endPass();
}

TEST(BurstAirNotices, LeaveNothingToUndoAfterAFailedFirstPresenceWrite) {
    BurstAirNoticeRig f;
    f.rig.mouse->setFailedCommits(5);
    auto notices = f.device->notices();
    // Five runs of header, chunk and commit, all refused.
    ASSERT_TRUE(burstAirEventually([&] { return f.rig.mouse->received().size() == 15; }));
    // Gives the thread time to send a sixteenth report if it were going to. Since presence was
    // never established, leaving has nothing to switch off and the count stays at 15.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(f.device->leaveTemporaryMode().has_value());
    EXPECT_EQ(f.rig.mouse->received().size(), 15u);
    EXPECT_EQ(f.rig.mouse->block(0x08), Bytes{0x00});
}

TEST(BurstAirNotices, TheThreadEndsWhenTheConsumerDropsTheStream) {
    BurstAirNoticeRig f;
    // A weak pointer watches the exchange without keeping it alive. The device and the rig must
    // both release theirs below, after which a thread that still ran would be the one thing to
    // keep it from expiring.
    std::weak_ptr<FeatureExchange> exchange = f.rig.exchange;
    {
        auto notices = f.device->notices();
        ASSERT_TRUE(burstAirEventually([&] { return f.device->link().isPresent(); }));
    }
    // The channel closed with the stream; once the thread is gone nothing holds the exchange.
    EXPECT_TRUE(burstAirEventually([&] { return f.door->opened().back()->isClosed(); }));
    f.device.reset();
    f.rig.exchange.reset();
    EXPECT_TRUE(burstAirEventually([&] { return exchange.expired(); }));
}
