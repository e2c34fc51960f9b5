#include <gtest/gtest.h>

#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using Prober = FakeDevice<PointerDevice, ProbingDevice>;

// A mouse whose one setting is its DPI, which it can probe.
struct ProbeFixture : WriteFixture {
    explicit ProbeFixture(std::optional<Findings> findings = Findings{},
                          std::shared_ptr<FakeScript> given = scripted())
        : WriteFixture(std::move(findings), std::make_shared<Prober>(given), given) {}

    static std::shared_ptr<FakeScript> scripted() {
        auto script = std::make_shared<FakeScript>();
        PointerSettings pointer(800, std::nullopt, DPIRange::make(100, {{26000, 50}}));
        pointer.editable = {PointerSetting::dpi};
        script->pointer = pointer;
        return script;
    }
    [[nodiscard]] int probes() const {
        int count = 0;
        for (const std::string& call : script->callsSoFar())
            count += call == "rewrite(pointer.dpi)";
        return count;
    }
};

}  // namespace

TEST(DeviceStoreProbes, OnlySettingsStillToBeCheckedAreProbedOnce) {
    // Findings not loaded: nothing is probed.
    ProbeFixture unloaded(std::nullopt);
    unloaded.store->discover(unloaded.id, true);
    EXPECT_TRUE(unloaded.store->queued.isEmpty());

    // Nothing to check: nothing queued and no drain.
    ProbeFixture known(editable({dpiKey}));
    known.store->discover(known.id, true);
    EXPECT_TRUE(known.store->queued.isEmpty());
    known.executor.runUntilIdle();
    EXPECT_EQ(known.drains(), 0);

    // Asked twice: one probe, one drain.
    ProbeFixture f;
    f.store->discover(f.id, true);
    f.store->discover(f.id, false);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.probes(), 1);
    EXPECT_EQ(f.drains(), 1);
    EXPECT_EQ((*f.link().device.findings)[dpiKey], Finding::editable);
    EXPECT_EQ(f.findings->findings(f.model), *f.link().device.findings);
    EXPECT_TRUE(f.store->probing[f.id].empty());
}

TEST(DeviceStoreProbes, OutcomesTeachTheFindingsAndShowTheirNotices) {
    struct Case {
        const char* name;
        std::vector<PeripheralError> rewrite;
        bool isUnrestored;
        std::optional<Finding> verdict;
        std::optional<std::string> notice;
        bool isDeferred;
    };
    const Case cases[] = {
        {"kept", {}, false, Finding::editable, {}, false},
        {"refused", {PeripheralError::failure}, false, Finding::rejected, {}, false},
        {"damaged", {PeripheralError::damaged}, false, {}, "change.damaged", true},
        // The user changed nothing: the notice says what the probe found.
        {"unrestored", {}, true, {}, "probe.unrestored", true},
    };
    for (const Case& c : cases) {
        ProbeFixture f;
        f.script->failures["rewrite"] = c.rewrite;
        if (c.isUnrestored)
            f.script->afterWrite = [&](const std::string& call) {
                if (call.starts_with("rewrite")) f.script->pointer->dpi = 1600;
            };
        f.store->discover(f.id, true);
        ASSERT_TRUE(f.runDrain()) << c.name;
        EXPECT_EQ((*f.link().device.findings)[dpiKey], c.verdict) << c.name;
        const auto& notices = f.store->notices.get();
        EXPECT_EQ(notices.contains(f.id) ? std::optional(notices.at(f.id)) : std::nullopt, c.notice)
            << c.name;
        EXPECT_EQ(f.store->deferred.contains(f.id), c.isDeferred) << c.name;
    }
}

TEST(DeviceStoreProbes, FailuresPutProbingOffLongerEachTime) {
    ProbeFixture f(editable({dpiKey}));
    const double waits[] = {30, 60, 120, 240, 480, 960, 1920, 3600, 3600};
    for (std::size_t n = 0; n < std::size(waits); ++n) {
        f.store->record(Probe::Outcome::silent, dpiKey, f.id);
        EXPECT_EQ(f.store->deferred.at(f.id).failures, static_cast<int>(n + 1));
        EXPECT_EQ(f.store->deferred.at(f.id).until,
                  MonotonicClock::deadline(f.executor.clock().now(), Seconds{waits[n]}))
            << n + 1;
    }
    // Outcomes that are no failure neither count nor clear.
    f.store->record(Probe::Outcome::editable, dpiKey, f.id);
    EXPECT_EQ(f.store->deferred.at(f.id).failures, 9);
}

TEST(DeviceStoreProbes, AProbeDueDuringADeferralTouchesNothing) {
    ProbeFixture f;
    f.store->discover(f.id, true);
    f.store->deferred[f.id] = {1, MonotonicClock::deadline(f.executor.clock().now(), Seconds{30})};
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.probes(), 0);
    EXPECT_TRUE(f.store->probing[f.id].empty());
    EXPECT_EQ(f.link().device.findings, Findings{});
    // While deferred, discover queues nothing; once past, the setting is probed again.
    f.store->discover(f.id, false);
    EXPECT_TRUE(f.store->queued.isEmpty());
    f.executor.advance(Seconds{30});
    f.store->discover(f.id, false);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.probes(), 1);
}

TEST(DeviceStoreProbes, ArrivalAndRecordWorkWithoutALink) {
    StoreFixture f;
    f.store->probing["hid.9"] = {dpiKey};
    f.store->deferred["hid.9"] = {2, f.executor.clock().now()};
    f.store->discover("hid.9", true);
    EXPECT_FALSE(f.store->probing.contains("hid.9"));
    EXPECT_FALSE(f.store->deferred.contains("hid.9"));

    f.store->probing["hid.9"] = {dpiKey};
    f.store->record(Probe::Outcome::silent, dpiKey, "hid.9");
    EXPECT_TRUE(f.store->probing["hid.9"].empty());
    EXPECT_FALSE(f.store->deferred.contains("hid.9"));
}

TEST(DeviceStoreProbes, RediscoveringThrowsTheFindingsAwayAndProbesAgain) {
    StoreFixture none;
    EXPECT_FALSE(none.store->canRediscover());
    ProbeFixture unloaded(std::nullopt);
    EXPECT_FALSE(unloaded.store->canRediscover());
    ProbeFixture modelless;
    modelless.store->links.change([](auto& links) { links[0].device.model.reset(); });
    EXPECT_FALSE(modelless.store->canRediscover());
    modelless.store->rediscover();
    EXPECT_TRUE(modelless.store->queued.isEmpty());

    ProbeFixture f(editable({dpiKey}));
    ASSERT_TRUE(f.findings->save(editable({dpiKey}), f.model));
    EXPECT_TRUE(f.store->canRediscover());
    // A probe still waits when the findings are thrown away: it is replaced, not doubled.
    f.store->probing[f.id] = {};
    f.store->links.change([](auto& links) { links[0].device.findings = Findings{}; });
    f.store->discover(f.id, false);
    f.store->links.change([](auto& links) { links[0].device.findings = editable({dpiKey}); });
    f.store->rediscover();
    EXPECT_EQ(f.link().device.findings, Findings{});
    EXPECT_EQ(f.findings->findings(f.model), Findings{});
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.probes(), 1);
    EXPECT_EQ((*f.link().device.findings)[dpiKey], Finding::editable);
}

// A probe refused because a journal of the device is pending (its own, or its other
// connection's) says nothing of the setting: it is neither a failure nor a notice of a refused
// change, and it is made once the journal is recovered or set aside. With the journal shown, no
// probe is queued meanwhile. The refusal was taken for the user's change refused, and put probing
// off.
TEST(DeviceStoreProbes, AProbeRefusedForAPendingJournalWaitsForIt) {
    using JournalProber = FakeDevice<PointerDevice, ProbingDevice, JournaledDevice>;
    const struct {
        const char* name;
        std::optional<Connection> elsewhere;
        bool isOwn;
        DeviceNote note;
    } cases[] = {
        {"the cable's journal", Connection::wired, false, DeviceNote::journalElsewhereWired},
        {"its own journal", std::nullopt, true, DeviceNote::journalPending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = ProbeFixture::scripted();
        WriteFixture f(Findings{}, std::make_shared<JournalProber>(script), script);
        // The journal appeared after the device's state was read.
        f.script->journalElsewhere = c.elsewhere;
        if (c.isOwn) f.script->journal = Journal::State{Journal::Pending{}};
        f.script->failures["rewrite"] = {PeripheralError::damaged};
        f.store->discover(f.id, true);
        ASSERT_TRUE(f.drained());
        EXPECT_FALSE(f.store->notices.get().contains(f.id));
        EXPECT_FALSE(f.store->deferred.contains(f.id));
        EXPECT_TRUE(f.store->probing[f.id].empty());
        EXPECT_FALSE((*f.link().device.findings)[dpiKey].has_value());
        ASSERT_EQ(std::ranges::count(f.shown().notes, c.note), 1);
        // Shown now: nothing is queued while it stays.
        f.store->discover(f.id, false);
        EXPECT_TRUE(f.store->queued.isEmpty());

        // Resolved: the setting is probed at once.
        f.script->journalElsewhere = std::optional<Connection>{};
        f.script->journal = Journal::State{Journal::None{}};
        f.script->failures.clear();
        const auto read = state(*f.device);
        ASSERT_TRUE(read);
        f.store->update(f.id, [&](DeviceStore::Device& d) { d.state = *read; });
        ASSERT_TRUE(f.drained());
        EXPECT_EQ((*f.link().device.findings)[dpiKey], Finding::editable);
        EXPECT_FALSE(f.store->notices.get().contains(f.id));
    }
}
