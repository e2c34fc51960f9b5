/*
 * Exercises how the device store queues, merges and publishes changes for a keyboard with analog
 * keys and profiles. Each test sets up a scripted fake device, asks the store for a change, runs
 * the executor, then compares the calls the script recorded with the state the store shows. Where
 * timing matters, a call is hung before the change is requested, so the test can look at the store
 * mid-write, and is released before the drain is run to its end.
 */
#include <gtest/gtest.h>

#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using Keyboard = FakeDevice<AnalogKeyDevice, ProfileDevice>;

// A keyboard with analog keys (actuation 15 for all keys, values of profile 1) and profiles 1
// and 2 stored, 1 active, 3 creatable.
struct KeyboardFixture : WriteFixture {
    // The device and the base fixture receive the same script, so what a test sets on the script
    // is what the device answers. Both arguments copy the pointer: their evaluation order is
    // unspecified, so moving it into one could leave the other empty.
    explicit KeyboardFixture(std::shared_ptr<FakeScript> given = keyboard())
        : WriteFixture(
              editable({Stored::actuation, Stored::rapidTrigger, Stored::continuousRapidTrigger,
                        Stored::snapTap, Stored::activeProfile}),
              std::make_shared<Keyboard>(given), given) {}
    static std::shared_ptr<FakeScript> keyboard() {
        auto script = std::make_shared<FakeScript>();
        AnalogKeysState keys;
        keys.travel = Travel(15);
        keys.isContinuous = false;
        keys.profile = 1;
        script->keys = keys;
        ProfileState profiles;
        profiles.active = 1;
        profiles.stored = {1, 2};
        profiles.creatable = {3};
        script->profiles = profiles;
        return script;
    }
    // The writes, profile calls included.
    [[nodiscard]] std::vector<std::string> sent() const {
        std::vector<std::string> all;
        // Profile calls need the second test because they do not begin with "set":
        // "createProfile(3)" is kept for containing "Profile(", while the lowercase "profile:1"
        // inside other calls does not match.
        for (const std::string& call : script->callsSoFar())
            if (call.starts_with("set") || call.find("Profile(") != std::string::npos)
                all.push_back(call);
        return all;
    }
    [[nodiscard]] std::optional<int> shownActuation() const {
        return shown().keys ? shown().keys->travel.actuation : std::nullopt;
    }
};

}  // namespace

TEST(DeviceStoreAnalogKeys, AllKeysAndKeyListsQueueApart) {
    KeyboardFixture f;
    f.script->hang("setContinuousRapidTrigger");
    // The drain is held by a first item, so the rest stays queued.
    f.store->setContinuousRapidTrigger(true);
    ASSERT_TRUE(f.runUntilHanging("setContinuousRapidTrigger"));
    // A change for listed keys leaves the shown all-keys value alone, so 15 stays until the change
    // with no list sets 25.
    f.store->setActuation(20, std::vector<int>{4, 5});
    EXPECT_EQ(f.shownActuation(), 15);
    f.store->setActuation(25, std::nullopt);
    EXPECT_EQ(f.shownActuation(), 25);
    // An empty list is not the same as no list: it addresses no keys, so the shown value stays 25
    // instead of becoming 30.
    f.store->setActuation(30, std::vector<int>{});
    EXPECT_EQ(f.shownActuation(), 25);
    f.store->setActuation(35, std::vector<int>{4, 5});
    f.script->release("setContinuousRapidTrigger");
    ASSERT_TRUE(f.runDrain());
    // The later change of keys 4 and 5 replaced the earlier one; all keys and no keys both stay.
    EXPECT_EQ(f.writes(),
              (std::vector<std::string>{"setContinuousRapidTrigger(true,profile:1)",
                                        "setActuation(25,profile:1)", "setActuation(30,profile:1)",
                                        "setActuation(35,profile:1)"}));
}

TEST(DeviceStoreAnalogKeys, ProfileActivation) {
    struct Case {
        int profile;
        std::vector<std::string> writes;
        int shown;
        bool isSwitching;
    };
    // Profile 2 is stored and needs one write, 3 must be created before it can be activated, and 7
    // is neither stored nor creatable, so nothing is sent and 1 stays shown.
    const Case cases[] = {
        {2, {"activateProfile(2)"}, 2, true},
        {3, {"createProfile(3)", "activateProfile(3)"}, 3, true},
        {7, {}, 1, false},
    };
    for (const Case& c : cases) {
        KeyboardFixture f;
        f.script->hang("activateProfile");
        f.store->activateProfile(c.profile);
        // The executor has not run yet, so this is the value shown at the request, ahead of any
        // write.
        EXPECT_EQ(f.shown().profiles->active, c.shown) << c.profile;
        EXPECT_EQ(f.store->switching.get().contains(f.id), c.isSwitching) << c.profile;
        // A second activation while the first is pending is ignored.
        if (c.isSwitching) f.store->activateProfile(c.profile == 2 ? 3 : 2);
        EXPECT_EQ(f.shown().profiles->active, c.shown) << c.profile;
        f.script->release("activateProfile");
        ASSERT_TRUE(f.runDrain());
        EXPECT_EQ(f.sent(), c.writes) << c.profile;
        EXPECT_FALSE(f.store->switching.get().contains(f.id));
    }
}

TEST(DeviceStoreAnalogKeys, AFailedCreationActivatesNothing) {
    KeyboardFixture f;
    f.script->failures["createProfile"] = {PeripheralError::busy};
    f.store->activateProfile(3);
    ASSERT_TRUE(f.runDrain());
    // The failed call is still recorded, so the list proves that the activation queued behind it
    // was dropped.
    EXPECT_EQ(f.sent(), std::vector<std::string>{"createProfile(3)"});
    EXPECT_EQ(f.shown().profiles->active, 1);
}

TEST(DeviceStoreAnalogKeys, KeyTravel) {
    KeyboardFixture f;
    f.script->travel = Travel(12);
    EXPECT_EQ(f.run(f.store->keyTravel(4)), std::optional<std::optional<Travel>>(Travel(12)));
    f.script->travel = fail(PeripheralError::timeout);
    // The outer optional is the finished run, the inner one the reading. Constructing in place
    // gives a present outer value with an empty inner one: the task completed without a travel.
    EXPECT_EQ(f.run(f.store->keyTravel(4)), std::optional<std::optional<Travel>>(std::in_place));

    // A device without analog keys is not asked.
    WriteFixture mouse;
    KeyboardFixture g;
    // Only the peripheral is swapped; the link keeps its shown analog keys state.
    g.store->links.change([&](auto& links) { links[0].peripheral = mouse.device; });
    EXPECT_EQ(g.run(g.store->keyTravel(4)), std::optional<std::optional<Travel>>(std::in_place));
    EXPECT_TRUE(mouse.script->callsSoFar().empty());
}

TEST(DeviceStoreAnalogKeys, ManagedProfileOperationsRecordAndPublish) {
    for (const bool fails : {false, true}) {
        KeyboardFixture f;
        // The active profile has no verdict yet: a success makes it editable.
        f.store->links.change([](auto& links) {
            auto& findings = *links[0].device.findings;
            findings.verdicts.erase(Stored::activeProfile.name());
            findings.unprobed[Stored::activeProfile.name()] = DeviceStore::version();
        });
        if (fails) f.script->failures["deleteProfile"] = {PeripheralError::busy};
        ProfileState after = *f.shown().profiles;
        after.stored = {1};
        // The hook runs for the failing deletion too, which is how the script holds new profiles
        // to be read in both rounds.
        f.script->afterWrite = [&](const std::string&) { f.script->profiles = after; };
        const auto done =
            f.run(f.store->manageProfile([](ProfileDevice& p) { return p.deleteProfile(2); }));
        // A refused operation yields false, not an empty optional, which would mean that the run
        // never finished.
        EXPECT_EQ(done, std::optional(!fails));
        // The state read afterwards is published either way.
        EXPECT_EQ(f.shown().profiles->stored, std::vector<int>{1}) << fails;
        const auto verdict = (*f.link().device.findings)[Stored::activeProfile];
        EXPECT_EQ(verdict == Finding::editable, !fails) << fails;
    }
}

TEST(DeviceStoreAnalogKeys, AManagedProfileOperationWaitsForTheDrain) {
    KeyboardFixture f;
    // Snap tap has no verdict: the drain reads the state before and after writing it, and a
    // profile change in between would count as a side effect of its own write.
    f.store->links.change([](auto& links) {
        auto& findings = *links[0].device.findings;
        findings.verdicts.erase(Stored::snapTap.name());
        findings.unprobed[Stored::snapTap.name()] = DeviceStore::version();
    });
    f.script->afterWrite = [&](const std::string& call) {
        if (call == "activateProfile(2)") f.script->profiles->value().active = 2;
    };
    f.script->hang("setSnapTap");
    f.store->setSnapTap(*SnapTap::make(false, std::nullopt));
    ASSERT_TRUE(f.runUntilHanging("setSnapTap"));
    auto done = std::make_shared<std::optional<bool>>();
    // Spawned instead of run to completion, because it cannot finish while the drain hangs on snap
    // tap.
    spawn(
        f.executor,
        into(f.store->manageProfile([](ProfileDevice& p) { return p.activateProfile(2); }), done));
    f.executor.runUntilIdle();
    // Moving the clock gives a timed retry the chance to fire; the activation must still be
    // absent.
    f.executor.advance(Seconds{0.2});
    EXPECT_EQ(f.sent(), std::vector<std::string>{"setSnapTap(profile:1)"});
    // Hung before snap tap is released, otherwise the activation could complete before the next
    // change is queued.
    f.script->hang("activateProfile");
    f.script->release("setSnapTap");
    // Woken when the drain ends, without the clock moving.
    ASSERT_TRUE(f.runUntilHanging("activateProfile"));
    // Queued while the operation writes: drained after it.
    f.store->setContinuousRapidTrigger(true);
    f.script->release("activateProfile");
    ASSERT_TRUE(f.executor.runUntil([&] { return done->has_value(); }, Seconds{5}));
    EXPECT_EQ(*done, std::optional(true));
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"setSnapTap(profile:1)", "activateProfile(2)",
                                                  "setContinuousRapidTrigger(true,profile:1)"}));
    // The activation came after the drain's second read, so snap tap's own write was judged
    // without a side effect.
    EXPECT_EQ((*f.link().device.findings)[Stored::snapTap], Finding::editable);
    EXPECT_EQ(f.shown().profiles->active, 2);
}
