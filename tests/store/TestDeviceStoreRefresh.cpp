/*
 * Drives refresh passes of a store against a scripted mouse and checks what a pass asks the device
 * and what it lets into the published link. A live link is asked for its battery, then for a few
 * settings or for the whole state; the script's call list tells which. The store's notes per
 * device, such as costs and checked, are planted before a pass and looked at after it. Tests that
 * need a pass midway hang its lightingState call, change the store and release it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/store/DiscoveryFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Pace = DeviceStore::Pace;

namespace {

// The coroutine keeps only the pointers, so the store and the flag must live until the pass is
// over; the flag is set after refresh has ended.
Task<void> passOf(DeviceStore* store, Pace pace, bool* done) {
    co_await store->refresh(pace);
    *done = true;
}

PointerSettings pointerAt(int dpi) {
    PointerSettings pointer;
    pointer.dpi = dpi;
    return pointer;
}

// Counts back on the executor's clock, not the system's; Seconds takes fractions such as 4.9,
// hence the cast to the clock's own duration.
MonotonicClock::TimePoint ago(const ManualExecutor& executor, double seconds) {
    return executor.clock().now() -
           std::chrono::duration_cast<MonotonicClock::TimePoint::duration>(Seconds{seconds});
}

// A store with one linked mouse that reads pointer, rate and lighting; its calls are cleared
// after the opening.
struct Refreshing : DiscoveryFixture {
    DeviceCandidate mouse = candidate(1, 1);
    std::shared_ptr<FakeScript> script = answer<PointerDevice, RateDevice, LightingDevice>(mouse);
    std::string id;

    Refreshing() {
        report({mouse});
        id = store->links.get().at(0).device.id;
        script->calls.clear();
    }
    // Runs one pass to its end.
    void pass(Pace pace) {
        bool done = false;
        spawn(executor, passOf(store.get(), pace, &done));
        EXPECT_TRUE(executor.runUntil([&] { return done; }, Seconds{5}));
    }
    // Leaves the pass unfinished once the call is seen. It looks up to 500 times with 10 ms of
    // real time between, about 5 s, then records a failure without ending the test.
    void waitForCall(const std::string& call) {
        for (int i = 0; i < 500; ++i) {
            executor.runUntilIdle();  // the pass goes on after each read
            const auto calls = script->callsSoFar();
            if (std::find(calls.begin(), calls.end(), call) != calls.end()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no call " << call;
    }
    // A whole read asks for the lighting, which no partial read does.
    [[nodiscard]] bool readWhole() const {
        const auto& calls = script->calls;
        return std::find(calls.begin(), calls.end(), "lightingState") != calls.end();
    }
    [[nodiscard]] const DeviceStore::Device& device() const {
        return store->links.get().at(0).device;
    }
};

}  // namespace

// A whole read is due after twenty times its stored cost, but not before 5 s, and the limit itself
// counts as due: 0.4 s gives 8 s, 2 s gives 40 s, while 0.1 s would give 2 s and is raised to 5 s.
TEST(DeviceStoreRefresh, AWholeReadComesAsOftenAsItsCostAllows) {
    struct Case {
        std::optional<double> cost;     // none: never read whole
        std::optional<double> checked;  // seconds ago
        bool isWhole;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true},
        {0.4, 6, false},
        {0.4, 8, true},
        {0.1, 4.9, false},
        {0.1, 5, true},
        {2, 39, false},
        {2, 40, true},
    };
    for (const Case& c : cases) {
        Refreshing f;
        if (c.cost) f.store->costs[f.id] = *c.cost;
        if (c.checked) f.store->checked[f.id] = ago(f.executor, *c.checked);
        f.pass(Pace::everything);
        EXPECT_EQ(f.readWhole(), c.isWhole) << c.cost.value_or(-1) << " " << c.checked.value_or(-1);
        EXPECT_TRUE(f.store->checked.contains(f.id));
    }
}

// A timeout marks the link absent and ends its reading; an invalid response still comes from a
// device that is there, so the pass goes on. Both keep the old battery and leave no sample. No
// battery is a valid answer: it clears the old value and counts as sampled.
TEST(DeviceStoreRefresh, ABatteryFailureLeavesOnlyWhenTheDeviceIsUnreachable) {
    struct Case {
        const char* name;
        Result<std::optional<BatteryStatus>> battery;
        bool isLeft;
        std::optional<BatteryStatus> shown;
        bool isSampled;
    };
    const Case cases[] = {
        {"a reading", std::optional(BatteryStatus{80, true}), false, BatteryStatus{80, true}, true},
        {"no battery", std::optional<BatteryStatus>{}, false, std::nullopt, true},
        {"timeout", fail(PeripheralError::timeout), true, BatteryStatus{10, false}, false},
        {"invalid response", fail(PeripheralError::invalidResponse), false,
         BatteryStatus{10, false}, false},
    };
    for (const Case& c : cases) {
        Refreshing f;
        f.store->update(f.id, [](DeviceStore::Device& d) { d.battery = BatteryStatus{10, false}; });
        f.script->battery = c.battery;
        f.store->candidates.clear();  // a device that left is not opened again here
        f.pass(Pace::everything);
        EXPECT_EQ(f.device().battery, c.shown) << c.name;
        EXPECT_EQ(f.store->links.get().at(0).absence.has_value(), c.isLeft) << c.name;
        EXPECT_EQ(f.store->sampled.contains(f.id), c.isSampled) << c.name;
        // A device that is gone is read no further in the pass.
        EXPECT_EQ(f.script->calls.size() > 1, !c.isLeft) << c.name;
    }
}

TEST(DeviceStoreRefresh, NoStateIsReadWhileWritesRun) {
    Refreshing f;
    ASSERT_TRUE(f.store->session.beginWriting());
    f.pass(Pace::everything);
    EXPECT_EQ(f.script->calls, std::vector<std::string>{"battery"});
}

// The write begins while the pass already waits for the lighting, so a check before the read
// cannot catch it; the result must be judged again when it comes in.
TEST(DeviceStoreRefresh, AWholeReadOverlappingAWriteIsDiscarded) {
    Refreshing f;
    f.script->pointer = pointerAt(1600);
    f.script->hang("lightingState");
    bool done = false;
    spawn(f.executor, passOf(f.store.get(), Pace::everything, &done));
    f.waitForCall("lightingState");
    ASSERT_TRUE(f.store->session.beginWriting());
    // A whole read that counts would clear this entry, so its survival shows that the result was
    // dropped.
    f.store->unanswered.insert(f.id);
    f.script->release("lightingState");
    EXPECT_TRUE(f.executor.runUntil([&] { return done; }, Seconds{5}));
    EXPECT_FALSE(f.store->checked.contains(f.id));
    EXPECT_FALSE(f.store->costs.contains(f.id));
    EXPECT_TRUE(f.store->unanswered.contains(f.id));
    EXPECT_NE(f.device().state.pointer, pointerAt(1600));
}

// The last check is 1 s old, under the 5 s minimum, so the pass begins with a partial read. A
// difference from the shown state or an earlier missing answer adds the whole read in the same
// pass.
TEST(DeviceStoreRefresh, APartialReadDecidesWhetherAWholeOneFollows) {
    struct Case {
        const char* name;
        bool isUnanswered;
        bool isChanged;
        bool isWhole;
    };
    const Case cases[] = {
        {"equal, answered", false, false, false},
        {"equal, unanswered before", true, false, true},
        {"changed", false, true, true},
    };
    for (const Case& c : cases) {
        Refreshing f;
        f.store->checked[f.id] = ago(f.executor, 1);
        if (c.isUnanswered) {
            f.store->unanswered.insert(f.id);
            f.store->silenced[f.id][Stored::rate] = {};
        }
        if (c.isChanged) f.script->pointer = pointerAt(1600);
        f.pass(Pace::everything);
        EXPECT_EQ(f.readWhole(), c.isWhole) << c.name;
        EXPECT_FALSE(f.store->unanswered.contains(f.id)) << c.name;
        EXPECT_FALSE(f.store->silenced.contains(f.id)) << c.name;
    }
}

// The id does not tell the two devices apart, so the late result must be matched with the device
// it came from. The 1600 stays off the newcomer, though the check is recorded under the shared id.
TEST(DeviceStoreRefresh, AWholeReadIsShownOnlyOnTheLinkOfTheDeviceRead) {
    Refreshing f;
    f.script->pointer = pointerAt(1600);
    f.script->hang("lightingState");
    bool done = false;
    spawn(f.executor, passOf(f.store.get(), Pace::everything, &done));
    f.waitForCall("lightingState");
    // Another device arrives in the same port meanwhile, under the same id.
    DeviceStore::Link other = f.store->links.get().at(0);
    other.candidate.id = 99;
    other.candidate.name = "Other";
    other.peripheral = std::make_shared<FakeDevice<>>();
    f.store->arrive(other);
    f.script->release("lightingState");
    EXPECT_TRUE(f.executor.runUntil([&] { return done; }, Seconds{5}));
    EXPECT_EQ(f.device().state, other.device.state);
    EXPECT_TRUE(f.store->checked.contains(f.id));
}

// The timeout leaves a partial link; the battery call seen after identify belongs to the second
// opening, not to a refresh.
TEST(DeviceStoreRefresh, APassWithoutLiveFullLinksOnlyConnects) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    const auto script = f.answer(mouse);
    script->identity = fail(PeripheralError::timeout);
    f.report({mouse});
    script->calls.clear();
    bool done = false;
    spawn(f.executor, passOf(f.store.get(), Pace::everything, &done));
    EXPECT_TRUE(f.executor.runUntil([&] { return done; }, Seconds{5}));
    f.settled();
    // The partial link was not read, only opened again.
    EXPECT_EQ(f.hid->opened().size(), 2u);
    EXPECT_EQ(script->callsSoFar(), (std::vector<std::string>{"identify", "battery"}));
}

// Unwatched, the battery is due from an age of 180 s and no setting is read; watched, it is due
// even at age 0. A trusted notice takes out what the device announces itself: the battery even at
// age 500, or the pointer from the three frequent settings.
TEST(DeviceStoreRefresh, PlansFollowWatchingAndWhatTheDeviceAnnounces) {
    const std::set<Capability> frequent{Capability::pointer, Capability::rate,
                                        Capability::profiles};
    struct Case {
        const char* name;
        bool isWatched;
        std::optional<ChangeNotice> notice;
        double batteryAge;
        Refresh::Plan plan;
    };
    const ChangeNotice battery{{}, true};
    const ChangeNotice pointer{{Capability::pointer}, false};
    const Case cases[] = {
        {"unwatched, battery announced", false, battery, 500, {false, {}, false}},
        {"unwatched, fresh battery", false, std::nullopt, 100, {false, {}, false}},
        {"unwatched, old battery", false, std::nullopt, 180, {true, {}, false}},
        {"watched, nothing trusted", true, std::nullopt, 0, {true, frequent, true}},
        {"watched, battery announced", true, battery, 0, {false, frequent, true}},
        {"watched, pointer announced",
         true,
         pointer,
         200,
         {true, {Capability::rate, Capability::profiles}, true}},
    };
    for (const Case& c : cases) {
        Refreshing f;
        f.store->isWatched.set(c.isWatched);
        const auto& link = f.store->links.get().at(0);
        if (c.notice) {
            f.defaults->setBoolean("notices.heard." + link.device.connectionKey.text, true);
            f.store->announced[link.candidate] = *c.notice;
        }
        EXPECT_EQ(f.store->plan(link, c.batteryAge), c.plan) << c.name;
    }
}

// The notice is kept per candidate in the store, the mark per connection key in the defaults;
// trusted needs both.
TEST(DeviceStoreRefresh, ANoticeIsTrustedOnlyOnceItsConnectionWasHeard) {
    Refreshing f;
    const auto& link = f.store->links.get().at(0);
    f.store->announced[link.candidate] = ChangeNotice{{}, true};
    EXPECT_EQ(f.store->trusted(link), std::nullopt);
    f.defaults->setBoolean("notices.heard." + link.device.connectionKey.text, true);
    EXPECT_EQ(f.store->trusted(link), (ChangeNotice{{}, true}));
    // Everything reads the battery even so.
    f.pass(Pace::everything);
    EXPECT_EQ(f.script->calls.at(0), "battery");
}
