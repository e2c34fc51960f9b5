/*
 * Drives the store's handling of change notices with a scripted mouse: a notice pushed into the
 * mouse's stream is merged into `heard`, waits for a window on the simulated clock, and then
 * becomes reads of the device. The tests therefore go in steps: notify, advance the clock past the
 * window, wait in real time for the device calls, and compare. They also cover what puts a notice
 * off, what a notice from a sleeping device sets off, when a listener starts, and what outlives a
 * store or ends with it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "runtime/LogCapture.h"
#include "tests/store/DiscoveryFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// The list names the settings to read again and the flag asks for the battery, so the parts can
// still be told apart once notices are merged.
const ChangeNotice pointer{{Capability::pointer}, false};
const ChangeNotice rate{{Capability::rate}, false};
const ChangeNotice battery{{}, true};

// Store and flag are raw pointers used until the coroutine ends, so the caller keeps both alive
// while it runs the executor up to `done`.
Task<void> recheck(DeviceStore* store, bool* done) {
    co_await store->recheckPermissions();
    *done = true;
}

// A linked mouse that announces its changes, listened to once the report settled.
struct Notices : DiscoveryFixture {
    DeviceCandidate mouse = candidate(1, 1);
    std::shared_ptr<FakeScript> script = answer<NotifyingDevice, PointerDevice, RateDevice>(mouse);
    LogCapture log;

    // Pass false when the script must change before the mouse is reported. Otherwise the calls of
    // the first opening are cleared, so later comparisons see only what the notices caused.
    explicit Notices(bool isListening = true) {
        script->announcement = ChangeNotice{{Capability::pointer}, true};
        if (!isListening) return;
        report({mouse});
        EXPECT_TRUE(listening());
        script->calls.clear();
    }
    bool listening() {
        return executor.runUntil([&] { return store->announced.contains(mouse); }, Seconds{5});
    }
    // Waits, in real time, until the device was asked `call` `times` times; then lets what
    // follows on the executor run.
    void waitForCalls(const std::string& call, int times = 1) {
        // With 10 ms between tries this gives up after some five seconds, without failing; the
        // caller's own expectation then shows the lack. Calls count from the last time the
        // script's list was cleared.
        for (int i = 0; i < 500; ++i) {
            executor.runUntilIdle();
            const auto calls = script->callsSoFar();
            if (std::count(calls.begin(), calls.end(), call) >= times) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        executor.runPosted(Seconds{0.1});
    }
    void notify(const ChangeNotice& notice) {
        // False would mean that nobody listens to the stream. Running posted work does not use up
        // the window: three notices in a row still end up merged in `heard`.
        EXPECT_TRUE(script->notify(notice));
        executor.runPosted(Seconds{1});
    }
    std::vector<std::string> attended() const {
        std::vector<std::string> lines;
        for (const auto& line : log.lines())
            if (line.message.starts_with("aviso atendido")) lines.push_back(line.message);
        return lines;
    }
};

}  // namespace

TEST(DeviceStoreNotices, ABurstIsAttendedOnceAfterItsWindow) {
    Notices f;
    f.notify(pointer);
    f.notify(rate);
    f.notify(battery);
    EXPECT_EQ(f.store->heard.at(f.mouse),
              (ChangeNotice{{Capability::pointer, Capability::rate}, true}));
    f.executor.advance(Seconds{0.15});
    // The reads go battery, pointer, rate, so waiting for the last of them covers the whole burst.
    f.waitForCalls("rateState");
    EXPECT_EQ(f.script->callsSoFar(),
              (std::vector<std::string>{"battery", "pointerSettings", "rateState"}));
    // The battery was read too, but the line names only the settings.
    EXPECT_EQ(f.attended(), std::vector<std::string>{"aviso atendido de <private>: pointer rate"});
    EXPECT_EQ(f.log.lines().back().level, Log::Level::info);
    EXPECT_FALSE(f.store->heard.contains(f.mouse));
    // The connection was heard: from now on its announcement is trusted.
    EXPECT_EQ(f.store->trusted(f.store->links.get().at(0)), f.script->announcement);
}

TEST(DeviceStoreNotices, ABatteryNoticeReadsOnlyTheBatteryAndLogsNothing) {
    Notices f;
    f.script->battery = BatteryStatus{55, false};
    f.notify(battery);
    f.executor.advance(Seconds{0.15});
    f.waitForCalls("battery");
    EXPECT_EQ(f.script->callsSoFar(), std::vector<std::string>{"battery"});
    EXPECT_TRUE(f.attended().empty());
    EXPECT_EQ(f.store->links.get().at(0).device.battery, (BatteryStatus{55, false}));
}

TEST(DeviceStoreNotices, WritesPutANoticeOff) {
    Notices f;
    ASSERT_TRUE(f.store->session.beginWriting());
    f.notify(ChangeNotice{{Capability::pointer}, true});
    f.executor.advance(Seconds{0.15});
    // Given back whole, for the next window.
    EXPECT_EQ(f.store->heard.at(f.mouse), (ChangeNotice{{Capability::pointer}, true}));
    EXPECT_TRUE(f.script->callsSoFar().empty());
    f.store->session.endWriting();
    // No new notice comes here: the one given back waits for a window of its own.
    f.executor.advance(Seconds{0.15});
    f.waitForCalls("pointerSettings");
    EXPECT_EQ(f.script->callsSoFar(), (std::vector<std::string>{"battery", "pointerSettings"}));
}

TEST(DeviceStoreNotices, AReadOverlappingAWriteGivesBackOnlyItsCapabilities) {
    Notices f;
    // Holding this read back lets a write begin in the middle of it, when the battery has already
    // been read. That part is spent: {pointer, true} goes in and {pointer, false} comes back.
    f.script->hang("pointerSettings");
    f.notify(ChangeNotice{{Capability::pointer}, true});
    f.executor.advance(Seconds{0.15});
    f.waitForCalls("pointerSettings");
    ASSERT_TRUE(f.store->session.beginWriting());
    f.script->release("pointerSettings");
    EXPECT_TRUE(f.executor.runUntil([&] { return f.store->heard.contains(f.mouse); }, Seconds{5}));
    EXPECT_EQ(f.store->heard.at(f.mouse), pointer);
    EXPECT_TRUE(f.attended().empty());
}

TEST(DeviceStoreNotices, ANoticeFromAnAsleepDeviceRousesIt) {
    Notices f(false);
    f.script->identity = fail(PeripheralError::asleep);
    // It answered before, so its asleep link is listed and listened to.
    DeviceStore::Link earlier = linkOf({.location = 1, .candidate = 1});
    earlier.candidate = f.mouse;
    f.store->remember(earlier);
    f.report({f.mouse});
    f.store->connect();
    f.settled();
    ASSERT_TRUE(f.store->dozing.contains(f.mouse));
    ASSERT_TRUE(f.listening());
    // A value other than 5, so that the return to 5 seconds is visible below.
    f.store->retry.seconds = 40;
    const auto opened = f.hid->opened().size();

    f.script->identity = FakeScript{}.identity;
    f.notify(pointer);
    EXPECT_FALSE(f.store->dozing.contains(f.mouse));
    EXPECT_FALSE(f.store->drowsy.contains(f.mouse));
    // The notice is spent on opening the device again and leaves nothing for a window.
    EXPECT_TRUE(f.store->heard.empty());
    EXPECT_EQ(f.store->retry.seconds, 5);
    f.settled();
    EXPECT_EQ(f.hid->opened().size(), opened + 1);  // opened again at once
    EXPECT_FALSE(f.store->links.get().at(0).isPartial);
    EXPECT_FALSE(f.store->roused.contains(f.mouse));
    // What the notice taught is kept as a flag in the defaults, under a key made from the
    // candidate.
    EXPECT_EQ(f.defaults->boolean(DeviceStore::wakeKey(f.mouse)), true);
}

TEST(DeviceStoreNotices, APartialLinkNotAsleepIsNotListenedTo) {
    Notices f(false);
    // A timeout leaves a partial link as sleep does, but this one gets no listener.
    f.script->identity = fail(PeripheralError::timeout);
    f.report({f.mouse});
    f.executor.runPosted(Seconds{0.1});
    EXPECT_TRUE(f.store->listeners.empty());
}

TEST(DeviceStoreNotices, TrustSurvivesARelaunch) {
    Notices f;
    const auto link = f.store->links.get().at(0);
    EXPECT_EQ(f.store->trusted(link), std::nullopt);  // listening, but nothing heard yet
    f.notify(pointer);
    EXPECT_EQ(f.store->trusted(link), f.script->announcement);

    // The new store has heard nothing itself, so its trust can only come from what the first one
    // left behind.
    f.store = f.makeStore();
    f.store->start();
    f.report({f.mouse});
    ASSERT_TRUE(f.listening());
    EXPECT_EQ(f.store->trusted(f.store->links.get().at(0)), f.script->announcement);
}

TEST(DeviceStoreNotices, AMissingPermissionIsRecheckedWhenTheApplicationIsActive) {
    Notices f(false);
    f.script->noticeMeans = Means::needs(SystemPermission::inputMonitoring);
    f.report({f.mouse});
    f.waitForCalls("noticeMeans");
    EXPECT_TRUE(f.store->listeners.empty());
    EXPECT_TRUE(f.store->announced.empty());

    // Granted meanwhile: a listener starts, and nothing is read again, since no setting lacked
    // the permission.
    f.script->noticeMeans = Means::available();
    f.script->calls.clear();
    bool done = false;
    spawn(f.executor, recheck(f.store.get(), &done));
    EXPECT_TRUE(f.executor.runUntil([&] { return done; }, Seconds{5}));
    EXPECT_TRUE(f.listening());
    EXPECT_EQ(f.script->callsSoFar(),
              (std::vector<std::string>{"noticeMeans", "notices", "announces"}));

    // A setting that lacked a permission: its device is read again in whole.
    const std::string id = f.store->links.get().at(0).device.id;
    // The lack is written into the published state by hand; the script never had it, so a fresh
    // read drops the entry and the count below is 0.
    f.store->update(id, [](DeviceStore::Device& device) {
        device.state.means.insert_or_assign(Stored::rate,
                                            Means::needs(SystemPermission::inputMonitoring));
    });
    f.store->checked[id] = f.executor.clock().now();
    done = false;
    spawn(f.executor, recheck(f.store.get(), &done));
    EXPECT_TRUE(f.executor.runUntil([&] { return done; }, Seconds{5}));
    EXPECT_TRUE(f.store->checked.contains(id));  // read again, just now
    EXPECT_EQ(f.store->links.get().at(0).device.state.means.count(Stored::rate), 0u);
}

TEST(DeviceStoreNotices, NothingRunsOnceTheStoreIsGone) {
    Notices f;
    f.store->setWatched(true);  // the listener starts again
    ASSERT_TRUE(f.listening());
    // Leaves a notice waiting in its window, so the store goes away with a watcher, a listener and
    // a pending notice at once.
    f.notify(pointer);
    ASSERT_TRUE(f.store->watcher.has_value());
    ASSERT_FALSE(f.store->listeners.empty());
    ASSERT_TRUE(f.store->heard.contains(f.mouse));
    f.store.reset();
    f.executor.runPosted(Seconds{0.2});
    // Far beyond the 0.15 s of a window, so a timer left behind would have come due.
    f.executor.advance(Seconds{100});
    EXPECT_EQ(f.executor.pendingTimers(), 0u);
    EXPECT_FALSE(f.script->notify(pointer));  // the listener ended its stream
}
