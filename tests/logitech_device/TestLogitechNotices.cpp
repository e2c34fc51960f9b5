/*
 * Checks how reports that the mouse sends by itself become change notices, and how the threads
 * that read them end. The emulator sends raw events, a reader thread of the mouse filters and
 * translates them, and the test takes the notices from the stream in order. An event is translated
 * only once the mouse has looked up its feature, so the lookups must come before the events that
 * are expected to arrive.
 */
#include <gtest/gtest.h>

#include <thread>

#include "logitech_device/LogitechFixture.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;

class LogitechNotices : public LogitechFixture {
  protected:
    // Waits in real time until the mouse's notice threads have ended.
    static bool readersEnd(const LogitechMouse& mouse) {
        // Gives up after about two seconds, so a thread that never ends fails the test instead of
        // hanging it.
        for (int i = 0; i < 2000 && mouse.noticeReaders() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return mouse.noticeReaders() == 0;
    }
    static const Seconds wait;
};

// The longest time to wait for one notice; one that is already there ends the wait early.
const Seconds LogitechNotices::wait{5};

TEST_F(LogitechNotices, TurnsEventsOfLearntFeaturesIntoNotices) {
    Emulator::Model second;
    const auto device = std::make_shared<Emulator>(
        Emulator::Mode::receiver,
        std::map<std::uint8_t, Emulator::Model>{{1, Emulator::Model{}}, {2, second}});
    const auto mouse = open(device);
    ASSERT_TRUE(mouse->resolveDevice());
    auto notices = mouse->notices();
    EXPECT_EQ(mouse->noticeReaders(), 1);

    // Before onboardProfiles was looked up its events are not routed.
    device->sendProfileEvent(1);
    ASSERT_TRUE(mouse->index(Feature::onboardProfiles));
    ASSERT_TRUE(mouse->battery());

    // This event and the next two reports must leave no trace: another device, an answer to a
    // request, and an event number without a meaning here. Notices keep their order, so the
    // battery notice arriving first shows that they were dropped.
    device->sendBatteryEvent(2);  // another device index
    //                      short  dev   feat  ev|sw (an answer: software id 0x0E)
    device->sendReport(Bytes{0x10, 0x01, 0x04, 0x0E, 0x50, 0x00, 0x00});
    device->sendReport(Bytes{0x10, 0x01, 0x08, 0x20, 0x00, 0x00, 0x00});  // onboard event 2
    device->sendBatteryEvent(1);
    device->sendStageEvent(1);
    device->sendProfileEvent(1);

    const auto battery = notices.next(wait);
    ASSERT_TRUE(battery);
    EXPECT_EQ(*battery, (ChangeNotice{.capabilities = {}, .battery = true}));
    const auto stage = notices.next(wait);
    ASSERT_TRUE(stage);
    EXPECT_EQ(*stage, (ChangeNotice{.capabilities = {Capability::pointer}, .battery = false}));
    const auto profile = notices.next(wait);
    ASSERT_TRUE(profile);
    EXPECT_EQ(*profile,
              (ChangeNotice{.capabilities = {Capability::profiles, Capability::pointer,
                                             Capability::inputs, Capability::rate,
                                             Capability::power},
                            .battery = false}));
    // The profile event sent before the lookup was dropped, not held back for later.
    EXPECT_EQ(notices.poll(), std::nullopt);

    // The consumer drops the stream: its thread ends.
    notices.cancel();
    EXPECT_TRUE(readersEnd(*mouse));
}

TEST_F(LogitechNotices, EndsAtOnceWithoutUnsolicitedReportsAndWhenDropped) {
    const auto device = Emulator::receiver();
    device->setOffersUnsolicited(false);
    auto none = open(device)->notices();
    EXPECT_TRUE(none.isFinished());

    const auto other = Emulator::receiver();
    const auto mouse = open(other);
    { auto dropped = mouse->notices(); }
    EXPECT_TRUE(readersEnd(*mouse));
    EXPECT_TRUE(mouse->noticeMeans().isAvailable());
}

TEST_F(LogitechNotices, AnnouncesWhatItsFeaturesWillTell) {
    const auto mouse = open(Emulator::receiver());
    // Nothing is announced until identify and battery have found the features that send events. A
    // mouse with no user profiles, whose battery was never read, announces nothing even after
    // identify.
    EXPECT_EQ(mouse->announces(), ChangeNotice{});
    ASSERT_TRUE(mouse->identify());
    ASSERT_TRUE(mouse->battery());
    EXPECT_EQ(mouse->announces(),
              (ChangeNotice{.capabilities = {Capability::pointer, Capability::profiles,
                                             Capability::rate},
                            .battery = true}));

    Emulator::Model noProfiles;
    noProfiles.userProfiles = 0;
    const auto plain = open(std::make_shared<Emulator>(
        Emulator::Mode::receiver, std::map<std::uint8_t, Emulator::Model>{{1, noProfiles}}));
    ASSERT_TRUE(plain->identify());
    EXPECT_EQ(plain->announces(), ChangeNotice{});
}

}  // namespace
}  // namespace cobaltine::logitech
