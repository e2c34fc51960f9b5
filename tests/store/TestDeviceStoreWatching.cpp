#include <gtest/gtest.h>

#include "tests/store/DiscoveryFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// Lets the device say by itself what changed: its connection was heard, and it announces
// `notice`.
void trust(DeviceStore& store, Defaults& defaults, const DeviceStore::Link& link,
           const ChangeNotice& notice) {
    defaults.setBoolean("notices.heard." + link.device.connectionKey.text, true);
    store.announced[link.candidate] = notice;
}

}  // namespace

TEST(DeviceStoreWatching, SettingTheSameValueDoesNothing) {
    StoreFixture f;
    bool isNotified = false;
    const auto tracking =
        track([&] { (void)f.store->isWatched.get(); }, [&] { isNotified = true; });
    f.store->setWatched(false);
    EXPECT_FALSE(isNotified);
    EXPECT_EQ(f.executor.runUntilIdle(), 0u);  // no hurry
}

TEST(DeviceStoreWatching, BecomingWatchedForgetsGiveUpsAndRestsAndOpensAgain) {
    DiscoveryFixture f;
    const auto broken = f.candidate(1, 1);  // no answer: fails for good
    f.report({broken});
    f.step(15);
    ASSERT_TRUE(f.store->opening.get().isGivenUp(broken));
    const auto opened = f.hid->opened().size();
    f.store->dozing[f.candidate(2, 2)] = f.executor.clock().now();
    f.store->drowsy[f.candidate(2, 2)] = 2;
    f.store->retry.seconds = 60;

    f.store->setWatched(true);
    f.settled();
    EXPECT_TRUE(f.store->dozing.empty());
    EXPECT_TRUE(f.store->drowsy.empty());
    EXPECT_EQ(f.hid->opened().size(), opened + 1);  // the pass ends by connecting
    EXPECT_EQ(f.store->retry.seconds, 10);          // reset, then doubled by the new retry
}

TEST(DeviceStoreWatching, AWatcherPollsWhileWatchedAndSomeDeviceNeedsIt) {
    DiscoveryFixture f;
    const auto quiet = f.candidate(1, 1, "Quiet");
    const auto chatty = f.candidate(2, 2, "Chatty");
    const auto asleep = f.candidate(3, 3);
    const auto chattyScript = f.answer(chatty);
    const auto quietScript = f.answer<RateDevice>(quiet);
    f.answer(asleep)->identity = fail(PeripheralError::timeout);
    f.report({chatty, asleep});
    // A device that tells everything by itself needs no polling; a partial link never does.
    trust(*f.store, *f.defaults, f.store->links.get().at(0),
          ChangeNotice{{Capability::pointer, Capability::rate, Capability::profiles}, true});
    f.store->setWatched(true);
    f.settled();
    EXPECT_FALSE(f.store->watcher.has_value());

    // One that tells nothing starts the watcher.
    f.report({quiet, chatty, asleep});
    f.store->pace();
    ASSERT_TRUE(f.store->watcher.has_value());
    // What the new device's opening and arrival read on the devices' own threads ends first: on
    // a busy machine it could still be under way when the refresh below was waited for.
    const auto drained = [&] {
        while (f.executor.runPosted(Seconds{0.2})) {
        }
    };
    ASSERT_TRUE(f.settled());
    drained();
    // The refresh 2 s after the list changed reads everything, the chatty one last.
    f.store->checked.erase("hid.2");
    f.executor.advance(Seconds{2});
    ASSERT_TRUE(
        f.executor.runUntil([&] { return f.store->checked.contains("hid.2"); }, Seconds{5}));
    drained();

    // Every 5 s the watcher reads the quiet one, and not the chatty one.
    chattyScript->calls.clear();
    quietScript->calls.clear();
    f.executor.advance(Seconds{5});
    ASSERT_TRUE(f.executor.runUntil(
        [&] {
            const auto calls = quietScript->callsSoFar();
            return std::find(calls.begin(), calls.end(), "rateState") != calls.end();
        },
        Seconds{5}));
    f.executor.runPosted(Seconds{0.1});
    EXPECT_EQ(quietScript->callsSoFar().at(0), "battery");
    EXPECT_EQ(chattyScript->callsSoFar(), std::vector<std::string>{});

    // Unwatched: the watcher stops at once.
    const std::stop_source watcher = *f.store->watcher;
    f.store->setWatched(false);
    EXPECT_TRUE(watcher.stop_requested());
    EXPECT_FALSE(f.store->watcher.has_value());
}

TEST(DeviceStoreWatching, BecomingWatchedRestartsRunningListeners) {
    StoreFixture f;
    const DeviceStore::Link listened = linkOf({.location = 1});
    f.store->links.set({listened});
    std::stop_source listener;
    f.store->listeners[listened.candidate] = listener;
    f.store->heard[listened.candidate] = ChangeNotice{{}, true};
    f.store->setWatched(true);
    EXPECT_TRUE(listener.stop_requested());
    EXPECT_FALSE(f.store->heard.contains(listened.candidate));

    // Unwatched again: listeners stay as they are.
    std::stop_source later;
    f.store->listeners[listened.candidate] = later;
    f.store->setWatched(false);
    EXPECT_FALSE(later.stop_requested());
}

TEST(DeviceStoreWatching, NothingRunsOnceTheStoreIsGone) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    f.answer(mouse);
    f.report({mouse});
    f.store->setWatched(true);
    f.settled();
    ASSERT_TRUE(f.store->watcher.has_value());
    f.store.reset();
    f.executor.runPosted(Seconds{0.2});
    f.executor.advance(Seconds{100});
    EXPECT_EQ(f.executor.pendingTimers(), 0u);
}
