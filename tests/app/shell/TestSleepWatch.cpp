/*
 * Plays the login manager on a private bus, under its well-known name and object path, and checks
 * that a SleepWatch on a second connection calls back on PrepareForSleep(false) and not on
 * PrepareForSleep(true).
 */
#include <QDBusMessage>

#include <gtest/gtest.h>

#include "app/shell/SleepWatch.h"
#include "tests/app/shell/PrivateBus.h"

namespace cobaltine {
namespace {

TEST(SleepWatch, OnlyTheWakeHalfOfPrepareForSleepCalls) {
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection logind = bus.connect("logind");
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    int wakes = 0;
    SleepWatch watch(bus.connect("watch"), [&] { ++wakes; });
    ASSERT_TRUE(watch.isListening());
    auto send = [&](bool isSleeping) {
        auto signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << isSleeping;
        logind.send(signal);
    };
    send(true);
    send(false);
    // The signals arrive through the event loop, so the count is awaited while events are
    // processed instead of read right after the send.
    EXPECT_TRUE(testing::processEventsUntil([&] { return wakes == 1; }));
    send(true);
    send(false);
    EXPECT_TRUE(testing::processEventsUntil([&] { return wakes == 2; }));
}

TEST(SleepWatch, WithoutASystemBusItListensToNothing) {
    SleepWatch watch(QDBusConnection("none"), [] {});
    EXPECT_FALSE(watch.isListening());
}

}  // namespace
}  // namespace cobaltine
