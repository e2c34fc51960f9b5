/*
 * Tests how the store remembers chosen values per connection and writes them again to a device
 * that has lost them. A choice goes through `remember` into a cache and the defaults, and
 * `reapply` compares it with what the link shows and queues a write that the drain then sends. Two
 * records in the store hold this back: `reapplied` counts answered rewrites per device and
 * setting, and `silenced` holds a pause after a device did not answer. The tests call `reapply`
 * directly and mostly run the drain afterwards, so queueing and writing can be checked apart.
 */
#include <gtest/gtest.h>

#include "store/ChosenEntry.h"
#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// A mouse with a DPI and no stages, the form in which a DPI is chosen one value at a time.
std::shared_ptr<FakeScript> stagelessMouse() {
    auto script = std::make_shared<FakeScript>();
    script->pointer = mousePointer();
    script->pointer->stages.reset();
    script->transient = {dpiKey};
    return script;
}

using ForgetfulMouse = FakeDevice<PointerDevice, TransientDevice>;

// A mouse that keeps its DPI only while it runs, with 1600 remembered for its connection.
struct ChoiceFixture : WriteFixture {
    // The same script goes to the device and to the base fixture, so what a test changes in
    // `script` is what the mouse does.
    explicit ChoiceFixture(std::optional<Findings> findings = editable(mouseSettings()),
                           std::shared_ptr<FakeScript> given = stagelessMouse())
        : WriteFixture(std::move(findings), std::make_shared<ForgetfulMouse>(given), given) {
        // Runs in the body because `connection()` reads the link, which the base fixture must have
        // set up first. The mouse shows 800, so the remembered 1600 counts as forgotten from the
        // start.
        store->remember({{dpiKey, Chosen::number(1600)}}, connection());
    }
    [[nodiscard]] std::string connection() const { return link().device.connectionKey.text; }
    // Looks the count up without `operator[]`, so asking never creates an entry; no entry reads as
    // 0.
    [[nodiscard]] int answered() const {
        const auto it = store->reapplied.find(id);
        return it == store->reapplied.end() || !it->second.contains(dpiKey) ? 0
                                                                            : it->second.at(dpiKey);
    }
};

}  // namespace

TEST(DeviceStoreChoices, RememberingMergesAndStoresTheChoices) {
    StoreFixture f;
    f.store->remember({{dpiKey, Chosen::number(800)}}, "c");
    f.store->remember({{dpiKey, Chosen::number(1600)}, {Stored::rate, Chosen::number(1000)}}, "c");
    // The later 1600 replaces 800 under the same key, while the rate is added beside it.
    const std::map<std::string, Chosen> both{{"pointer.dpi", Chosen::number(1600)},
                                             {"rate", Chosen::number(1000)}};
    EXPECT_EQ(f.store->remembered("c"), both);
    EXPECT_EQ(ChosenEntry::decode(*f.defaults->data("chosen.c")), both);
    // After a restart the choices are read back from the defaults.
    EXPECT_EQ(f.makeStore()->remembered("c"), both);
    // An unknown connection is cached as empty; a later remember still stores the merge.
    EXPECT_TRUE(f.store->remembered("d").empty());
    EXPECT_TRUE(f.store->chosen.contains("d"));
    f.store->remember({}, "d");
    // Merging nothing into nothing leaves no entry in the defaults at all.
    EXPECT_EQ(f.defaults->data("chosen.d"), std::nullopt);
}

TEST(DeviceStoreChoices, AnEntryThatDoesNotDecodeIsNoChoice) {
    // In turn: not an object, a fraction as the number, two kinds of value at once, and a good DPI
    // beside a bad rate. The last shows that one bad value discards the whole entry, the valid 800
    // included.
    const nlohmann::json entries[] = {
        nlohmann::json::array(),
        {{"pointer.dpi", {{"number", {{"_0", 1.5}}}}}},
        {{"pointer.dpi", {{"number", {{"_0", 800}}}, {"flag", {{"_0", true}}}}}},
        {{"pointer.dpi", {{"number", {{"_0", 800}}}}}, {"rate", "fast"}},
    };
    for (const auto& entry : entries) {
        StoreFixture f;
        f.defaults->setData("chosen.c", entry);
        EXPECT_TRUE(f.store->remembered("c").empty()) << entry.dump();
    }
}

TEST(DeviceStoreChoices, ATransientValueIsRememberedOnlyAfterItsWrite) {
    WriteFixture f(editable(mouseSettings()), nullptr, stagelessMouse());
    // Only settings listed here as transient are remembered after a write, so the lift-off below
    // leaves nothing behind.
    f.store->links.change([](auto& links) { links[0].device.state.transient = {dpiKey}; });
    const std::string connection = f.link().device.connectionKey.text;
    f.script->failures["setDPI"] = {PeripheralError::failure};
    f.store->setDPI(1200, std::nullopt);
    ASSERT_TRUE(f.runDrain());
    EXPECT_TRUE(f.store->remembered(connection).empty());

    // A setting the device keeps is never remembered by a change.
    f.script->failures.clear();
    f.store->setLiftOff(0);
    ASSERT_TRUE(f.runDrain());
    EXPECT_TRUE(f.store->remembered(connection).empty());

    f.store->links.change([](auto& links) { links[0].device.state.transient = {dpiKey}; });
    f.store->setDPI(1200, std::nullopt);
    // The change is only queued here; the choice is stored once the drain has written it.
    EXPECT_TRUE(f.store->remembered(connection).empty());
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.store->remembered(connection).at("pointer.dpi"), Chosen::number(1200));
}

// Each case starts from a fixture whose DPI is due for a rewrite and changes one condition, so a
// failure points at the rule that broke.
TEST(DeviceStoreChoices, OnlyForgottenFreeValuesAreRewritten) {
    struct Case {
        const char* name;
        std::function<void(ChoiceFixture&)> arrange;
        bool isRewritten;
    };
    const Case cases[] = {
        {"forgotten", [](ChoiceFixture&) {}, true},
        {"held",
         [](ChoiceFixture& f) {
             // The remembered value now equals the 800 the mouse shows, so there is nothing to
             // rewrite.
             f.store->remember({{dpiKey, Chosen::number(800)}}, f.connection());
         },
         false},
        {"no value shown",
         [](ChoiceFixture& f) {
             f.store->links.change([](auto& links) { links[0].device.state.pointer->dpi.reset(); });
         },
         false},
        {"still to be checked",
         [](ChoiceFixture& f) {
             f.store->links.change(
                 [](auto& links) { links[0].device.findings->verdicts.erase(dpiKey.name()); });
         },
         false},
        {"answered three times", [](ChoiceFixture& f) { f.store->reapplied[f.id][dpiKey] = 3; },
         false},
        {"silenced",
         [](ChoiceFixture& f) {
             f.store->silenced[f.id][dpiKey] = {
                 1, MonotonicClock::deadline(f.executor.clock().now(), Seconds{30})};
         },
         false},
        {"silence over",
         [](ChoiceFixture& f) {
             // A pause ending exactly now is already over: the deadline itself no longer blocks.
             f.store->silenced[f.id][dpiKey] = {1, f.executor.clock().now()};
         },
         true},
        {"partial link",
         [](ChoiceFixture& f) {
             f.store->links.change([](auto& links) { links[0].isPartial = true; });
         },
         false},
        {"absent link",
         [](ChoiceFixture& f) {
             f.store->links.change(
                 [&](auto& links) { links[0].absence = f.store->absence(false); });
         },
         false},
    };
    for (const Case& c : cases) {
        ChoiceFixture f;
        c.arrange(f);
        f.store->reapply(f.id);
        // The executor has not run since `reapply`, so this sees the queue before any drain could
        // empty it.
        EXPECT_EQ(!f.store->queued.isEmpty(), c.isRewritten) << c.name;
        if (c.isRewritten) {
            // The chosen value is shown as soon as it is queued, before the device has received
            // it.
            EXPECT_EQ(f.shownDPI(), 1600) << c.name;
        }
    }
}

TEST(DeviceStoreChoices, ADeviceThatKeepsForgettingIsRewrittenThreeTimes) {
    ChoiceFixture f;
    f.store->reapply(f.id);
    ASSERT_TRUE(f.runDrain());
    // Each read-back shows 800 again and queues the next rewrite, until three were answered.
    EXPECT_EQ(f.writes(), std::vector<std::string>(3, "setDPI(1600,none)"));
    // A single `reapply` leads to all three writes within one `runDrain`; the count of 3 is what
    // ends the chain, since the mouse still shows 800.
    EXPECT_EQ(f.answered(), 3);
    EXPECT_FALSE(f.store->notices.get().contains(f.id));
    EXPECT_EQ(f.shownDPI(), 800);
}

TEST(DeviceStoreChoices, AnUnreachableDeviceSilencesTheRewriteWithoutATrace) {
    ChoiceFixture f;
    f.script->failures["setDPI"] = {PeripheralError::timeout};
    f.store->reapply(f.id);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes().size(), 1u);
    EXPECT_FALSE(f.store->notices.get().contains(f.id));
    // A timeout is not an answer, so it uses up none of the three rewrites; the pause limits the
    // attempts instead.
    EXPECT_EQ(f.answered(), 0);
    EXPECT_EQ(f.link().device.findings, editable(mouseSettings()));
    const auto start = f.executor.clock().now();
    EXPECT_EQ(f.store->silenced[f.id].at(dpiKey).until,
              MonotonicClock::deadline(start, Seconds{30}));

    // Once the pause is over it is tried again, and waits twice as long after a second silence.
    f.executor.advance(Seconds{30});
    f.store->reapply(f.id);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.store->silenced[f.id].at(dpiKey).until,
              MonotonicClock::deadline(f.executor.clock().now(), Seconds{60}));

    // A write that gets through ends the pause.
    f.script->failures.clear();
    f.executor.advance(Seconds{60});
    f.store->reapply(f.id);
    ASSERT_TRUE(f.runDrain());
    EXPECT_FALSE(f.store->silenced[f.id].contains(dpiKey));
    // The mouse answers again but still forgets, so this one call runs through all three rewrites,
    // none of them spent by the two timeouts.
    EXPECT_EQ(f.answered(), 3);
}

TEST(DeviceStoreChoices, AValueTheStateRefusesCountsAndIsReported) {
    // Unlike a timeout, a refused value counts towards the limit although no write reaches the
    // device, so it is not retried without end.
    ChoiceFixture f;
    // Below the sensor's range: the state cannot show it, the rewrite fails invalidValue.
    f.store->remember({{dpiKey, Chosen::number(5)}}, f.connection());
    f.store->reapply(f.id);
    EXPECT_EQ(f.shownDPI(), 800);
    ASSERT_TRUE(f.runDrain());
    EXPECT_TRUE(f.writes().empty());
    EXPECT_EQ(f.answered(), 3);
    EXPECT_EQ(f.store->notices.get().at(f.id), "change.invalid");
}
