/*
 * Tests low-battery warnings in two parts: when BatteryNotifier warns, and how
 * DesktopNotifications delivers a warning over D-Bus. The first part puts mice into a store, runs
 * a manual executor until idle and reads what a recording center was asked to show, with the test
 * itself answering the authorization request. The second part talks to a fake server on a private
 * bus and waits on Qt's events. The last test joins both, from a device in the store to the text
 * the server receives.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/BatteryNotifier.h"
#include "app/shell/DesktopNotifications.h"
#include "tests/app/shell/FakeNotificationServer.h"
#include "tests/app/shell/PrivateBus.h"
#include "tests/store/StoreFixture.h"

namespace cobaltine {
namespace {

// Records what the notifier asks; answers authorization when the test says.
struct RecordingCenter final : NotificationCenter {
    struct Sent {
        std::string identifier;
        QString title;
        QString body;
    };
    // Keeps the callback instead of calling it, so a test decides when, and whether, the answer
    // comes. A second request before the answer would replace the first callback.
    void requestAuthorization(std::function<void(bool)> answer) override {
        ++requests;
        pending = std::move(answer);
    }
    void add(const std::string& identifier, const QString& title, const QString& body) override {
        sent.push_back({identifier, title, body});
    }
    void answer(bool isAuthorized) {
        // The member is emptied before the call, so a request made from inside the callback is
        // kept and not wiped afterwards. With nothing pending, the answer goes nowhere.
        auto call = std::move(pending);
        pending = nullptr;
        if (call) call(isAuthorized);
    }
    int requests = 0;
    std::function<void(bool)> pending;
    std::vector<Sent> sent;
};

// The members are built in this order and each uses those above it; the notifier comes last, so it
// is destroyed before the store, preferences and center it was given.
struct NotifierFixture {
    testing::StoreFixture store;
    AutostartEntry loginItem{store.folder.root() / "autostart", "/bin/true"};
    Preferences preferences{*store.defaults, loginItem, nullptr};
    RecordingCenter center;
    BatteryNotifier notifier{*store.store, preferences, center, store.executor};

    // Mice by name and connection key, with their readings.
    struct Mouse {
        std::string name;
        int product;
        std::optional<BatteryStatus> battery;
    };
    // Replaces the whole list of links, so a mouse left out is gone. Locations are numbered from 1
    // on each call, so a mouse keeps its location between calls only if it keeps its place in the
    // list.
    void show(const std::vector<Mouse>& mice) {
        std::vector<DeviceStore::Link> links;
        std::int64_t location = 1;
        for (const Mouse& mouse : mice) {
            auto link = testing::linkOf(
                {.location = location++, .name = mouse.name, .product = mouse.product});
            link.device.battery = mouse.battery;
            links.push_back(std::move(link));
        }
        store.store->links.set(std::move(links));
        // Runs whatever the change has queued, so a test can check the center as soon as show()
        // returns.
        store.executor.runUntilIdle();
    }
    void authorize() {
        center.answer(true);
        store.executor.runUntilIdle();
    }
    std::vector<std::string> identifiers() const {
        std::vector<std::string> ids;
        for (const auto& s : center.sent)
            ids.push_back(s.identifier);
        return ids;
    }
};

BatteryStatus level(int percent, bool charging = false) {
    return {percent, charging};
}

// Uses the default threshold, under which 21% is quiet and 19% warns. The readings then run 18
// (same episode, quiet), 19 charging (episode over), 15 (second warning), 25 (episode over), 19
// (third warning).
TEST(BatteryNotifier, WarnsOncePerEpisodeByConnectionKey) {
    NotifierFixture f;
    f.show({{"Viper", 0x7a, level(21)}});
    f.notifier.start();
    EXPECT_EQ(f.center.requests, 1);
    f.authorize();
    EXPECT_TRUE(f.center.sent.empty());

    f.show({{"Viper", 0x7a, level(19)}});
    // The identifier ends in the product number in lower-case hexadecimal, here 0x7a. It holds no
    // name or battery level, so later warnings for the same key share it.
    ASSERT_EQ(f.identifiers(), std::vector<std::string>{"battery.1532-7a"});
    EXPECT_EQ(f.center.sent[0].title, "Low Battery");
    EXPECT_EQ(f.center.sent[0].body, "Viper has 19% battery left.");
    f.show({{"Viper", 0x7a, level(18)}});
    EXPECT_EQ(f.center.sent.size(), 1U);

    // Charging ends the episode, and so does climbing to the threshold plus five.
    f.show({{"Viper", 0x7a, level(19, true)}});
    f.show({{"Viper", 0x7a, level(15)}});
    EXPECT_EQ(f.center.sent.size(), 2U);
    f.show({{"Viper", 0x7a, level(25)}});
    f.show({{"Viper", 0x7a, level(19)}});
    EXPECT_EQ(f.center.sent.size(), 3U);
    // Three episodes, yet permission was asked for once.
    EXPECT_EQ(f.center.requests, 1);
}

TEST(BatteryNotifier, ChargingBelowTheThresholdWarnsNot) {
    NotifierFixture f;
    // The same 19% without charging does warn in the test above, so only the charging flag keeps
    // this quiet.
    f.show({{"Viper", 0x7a, level(19, true)}});
    f.notifier.start();
    f.authorize();
    EXPECT_TRUE(f.center.sent.empty());
}

TEST(BatteryNotifier, RaisingTheThresholdWarnsAtOnce) {
    NotifierFixture f;
    f.show({{"Viper", 0x7a, level(40)}});
    f.notifier.start();
    f.authorize();
    EXPECT_TRUE(f.center.sent.empty());
    // No new reading arrives: the known 40% becomes low because the threshold moves above it. The
    // executor is run by hand here, as the change doesn't go through show().
    f.preferences.setLowBatteryThreshold(50);
    f.store.executor.runUntilIdle();
    EXPECT_EQ(f.center.sent.size(), 1U);
}

TEST(BatteryNotifier, AsksOnlyWhenThereIsSomethingToWatch) {
    NotifierFixture f;
    // A threshold of 0 turns the warnings off, so even a mouse at 5% gives no reason to ask for
    // permission.
    f.preferences.setLowBatteryThreshold(0);
    f.show({{"Viper", 0x7a, level(5)}});
    f.notifier.start();
    EXPECT_EQ(f.center.requests, 0);

    f.preferences.setLowBatteryThreshold(20);
    // The threshold is back, but a device without a battery reading is nothing to watch.
    f.show({{"Keyboard", 0x20, std::nullopt}});
    EXPECT_EQ(f.center.requests, 0);

    f.show({{"Keyboard", 0x20, std::nullopt}, {"Viper", 0x7a, level(5)}});
    EXPECT_EQ(f.center.requests, 1);
    f.authorize();
    // The 5% was seen before permission was given; the warning is held until the answer and then
    // sent without a new reading.
    EXPECT_EQ(f.identifiers(), std::vector<std::string>{"battery.1532-7a"});
}

TEST(BatteryNotifier, ARefusalHoldsForTheRun) {
    NotifierFixture f;
    f.show({{"Viper", 0x7a, level(5)}});
    f.notifier.start();
    f.center.answer(false);
    f.store.executor.runUntilIdle();
    // Neither a lower level nor a second low mouse makes the notifier ask again after the refusal.
    f.show({{"Viper", 0x7a, level(4)}, {"Basilisk", 0x7b, level(3)}});
    EXPECT_EQ(f.notifier.isAuthorized(), false);
    EXPECT_EQ(f.center.requests, 1);
    EXPECT_TRUE(f.center.sent.empty());
}

TEST(BatteryNotifier, TheFirstDeviceOfAConnectionKeyDecides) {
    NotifierFixture f;
    // Both links have product 0x7a and so one key. The Receiver's 50% comes first and hides the
    // Cable's 10%; with the readings swapped, the Receiver's 10% gives the single warning.
    f.show({{"Receiver", 0x7a, level(50)}, {"Cable", 0x7a, level(10)}});
    f.notifier.start();
    f.authorize();
    EXPECT_TRUE(f.center.sent.empty());
    f.show({{"Receiver", 0x7a, level(10)}, {"Cable", 0x7a, level(50)}});
    ASSERT_EQ(f.center.sent.size(), 1U);
    EXPECT_EQ(f.center.sent[0].body, "Receiver has 10% battery left.");
}

TEST(BatteryNotifier, KeysComeInAscendingOrder) {
    NotifierFixture f;
    // Listed in descending order on purpose, so the expected order can't simply be that of the
    // links.
    f.show({{"B", 0x7b, level(10)}, {"A", 0x7a, level(10)}});
    f.notifier.start();
    f.authorize();
    EXPECT_EQ(f.identifiers(), (std::vector<std::string>{"battery.1532-7a", "battery.1532-7b"}));
}

// Runs Qt's events and the manual executor until `done` holds.
bool settle(ManualExecutor& executor, const std::function<bool()>& done) {
    // Replies from the bus arrive through Qt's event loop, while the store's work waits in the
    // manual executor. Each check of the condition therefore drains the executor first; running
    // only one of the two could wait forever.
    return testing::processEventsUntil([&] {
        executor.runUntilIdle();
        return done();
    });
}

TEST(DesktopNotifications, NotifiesThroughTheServerAndReplacesByIdentifier) {
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    testing::FakeNotificationServer server;
    ASSERT_TRUE(server.serve(bus.connect("server")));
    DesktopNotifications center(bus.connect("client"));
    // Empty means not answered yet, which keeps a late answer apart from a refusal.
    std::optional<bool> answer;
    center.requestAuthorization([&](bool a) { answer = a; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(server.informationRequests, 1);

    // Each notification is awaited before the next is added, which fixes the order of the server's
    // list for the checks by index below.
    center.add("battery.a", "Low Battery", "<b>& has 5% battery left.");
    ASSERT_TRUE(testing::processEventsUntil([&] { return server.notifications.size() == 1; }));
    center.add("battery.b", "Low Battery", "B");
    ASSERT_TRUE(testing::processEventsUntil([&] { return server.notifications.size() == 2; }));
    center.add("battery.a", "Low Battery", "again");
    ASSERT_TRUE(testing::processEventsUntil([&] { return server.notifications.size() == 3; }));

    const auto& first = server.notifications[0];
    EXPECT_EQ(first.appName, "Cobaltine");
    // An id of 0 means that nothing is replaced, and a timeout of -1 leaves the duration to the
    // server.
    EXPECT_EQ(first.replacesId, 0U);
    EXPECT_EQ(first.summary, "Low Battery");
    EXPECT_EQ(first.body, "&lt;b&gt;&amp; has 5% battery left.");
    EXPECT_TRUE(first.actions.isEmpty());
    EXPECT_EQ(first.timeout, -1);
    EXPECT_EQ(server.notifications[1].replacesId, 0U);
    // The third shares its identifier with the first, so it carries the id the server gave that
    // one; the notification for battery.b in between makes no difference.
    EXPECT_EQ(server.notifications[2].replacesId, first.id);

    // Sent back to back, before the server's answer to the first: the second still replaces it,
    // and of several waiting behind it only the newest is shown.
    center.add("battery.c", "Low Battery", "one");
    center.add("battery.c", "Low Battery", "two");
    center.add("battery.c", "Low Battery", "three");
    // Five and not six: three from before, then "one" and "three". "two" was overtaken while
    // waiting for the id of "one".
    ASSERT_TRUE(testing::processEventsUntil([&] { return server.notifications.size() == 5; }));
    EXPECT_EQ(server.notifications[3].body, "one");
    EXPECT_EQ(server.notifications[4].body, "three");
    EXPECT_EQ(server.notifications[4].replacesId, server.notifications[3].id);
    // Were this id 0, the comparison above would hold even if nothing had been replaced.
    EXPECT_NE(server.notifications[3].id, 0U);
}

TEST(DesktopNotifications, NoServerOrNoBusMeansRefusedAndNothingSent) {
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Two kinds of failure: a working bus on which no notification server is registered, and a
    // connection name that was never opened. Both must still answer, with false, and not leave the
    // caller waiting.
    for (QDBusConnection connection : {bus.connect("lonely"), QDBusConnection("none")}) {
        DesktopNotifications center(connection);
        std::optional<bool> answer;
        center.requestAuthorization([&](bool a) { answer = a; });
        ASSERT_TRUE(testing::processEventsUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(*answer);
        center.add("battery.a", "Low Battery", "x");
        QCoreApplication::processEvents();
    }
}

TEST(BatteryNotifier, ADeviceNameArrivesEscapedAtTheServer) {
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    testing::FakeNotificationServer server;
    ASSERT_TRUE(server.serve(bus.connect("server")));
    testing::StoreFixture store;
    AutostartEntry loginItem{store.folder.root() / "autostart", "/bin/true"};
    Preferences preferences{*store.defaults, loginItem, nullptr};
    DesktopNotifications center(bus.connect("client"));
    BatteryNotifier notifier(*store.store, preferences, center, store.executor);
    auto link = testing::linkOf({.name = "<b>&"});
    link.device.battery = BatteryStatus{10, false};
    store.store->links.set({link});
    // The link is already in the store, so start() has to take up existing devices as well as
    // later changes.
    notifier.start();
    // Both the executor and the bus take part between start() and the server, so waiting on Qt's
    // events alone isn't enough.
    ASSERT_TRUE(settle(store.executor, [&] { return !server.notifications.empty(); }));
    EXPECT_EQ(server.notifications[0].body, "&lt;b&gt;&amp; has 10% battery left.");
}

}  // namespace
}  // namespace cobaltine
