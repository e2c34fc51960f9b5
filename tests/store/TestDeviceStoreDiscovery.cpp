#include <gtest/gtest.h>

#include "runtime/Sleep.h"
#include "tests/store/DiscoveryFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Idle = DeviceStore::Status;

namespace {

// The application's tick: notes when it ran and takes ten seconds.
Task<void> slowTick(ManualExecutor* executor, std::vector<double>* ticks) {
    ticks->push_back(
        std::chrono::duration<double>(executor->clock().now().time_since_epoch()).count());
    const bool passed = co_await sleep(*executor, Seconds{10}, std::stop_token{});
    (void)passed;
}

}  // namespace

TEST(DeviceStoreDiscovery, AnEmptyReportMarksLinksAbsentAndForgetsWhatTheirCandidatesDid) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    const auto broken = f.candidate(2, 2, "Broken");  // no answer: fails for good every time
    f.answer(mouse);
    f.report({mouse, broken});
    f.step(15);  // the retries at 5 and 15 s: three lasting failures
    ASSERT_EQ(f.store->opening.get().givenUp(), std::vector<DeviceCandidate>{broken});
    ASSERT_TRUE(f.store->answered.get().contains(mouse));

    f.store->idle.set(Idle::unresponsive("Before"));
    f.report({});
    ASSERT_EQ(f.store->links.get().size(), 2u);
    for (const auto& link : f.store->links.get())
        EXPECT_TRUE(link.absence.has_value());
    EXPECT_TRUE(f.store->answered.get().empty());
    EXPECT_TRUE(f.store->opening.get().givenUp().empty());
    // Absent links still count: idle waits for the grace period to end.
    EXPECT_EQ(f.store->idle.get(), Idle::unresponsive("Before"));
    f.step(8);
    EXPECT_TRUE(f.store->links.get().empty());
    EXPECT_EQ(f.store->idle.get(), Idle::noDevice());

    // Nothing left at all: the update itself publishes that there is no device.
    f.store->idle.set(Idle::unresponsive("Before"));
    f.report({});
    EXPECT_EQ(f.store->idle.get(), Idle::noDevice());
}

TEST(DeviceStoreDiscovery, AnIdenticalReportOnlyRestartsTheBackoffAndConnects) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    f.answer(mouse)->identity = fail(PeripheralError::asleep);
    f.report({mouse});
    ASSERT_EQ(f.store->drowsy.at(mouse), 1);
    ASSERT_TRUE(f.store->retry.wait.has_value());
    const std::stop_source pending = *f.store->retry.wait;
    f.store->retry.seconds = 40;

    f.report({mouse});
    EXPECT_TRUE(pending.stop_requested());
    EXPECT_EQ(f.store->retry.seconds, 5);
    // connect() opened the partial link again, and the drowsiness went on counting.
    EXPECT_EQ(f.hid->opened().size(), 2u);
    EXPECT_EQ(f.store->drowsy.at(mouse), 2);
    EXPECT_TRUE(f.store->dozing.contains(mouse));
    // No refresh is due: only the background loop waits.
    EXPECT_EQ(f.executor.pendingTimers(), 1u);
}

TEST(DeviceStoreDiscovery, AChangedListRefreshesTwoSecondsLaterOnlyWithLinks) {
    DiscoveryFixture f;
    const auto first = f.candidate(1, 1);
    const auto second = f.candidate(2, 2);
    f.answer(first);
    f.answer(second);
    f.report({first});
    EXPECT_EQ(f.executor.pendingTimers(), 1u);  // no links yet when the list changed
    f.report({first, second});
    EXPECT_EQ(f.executor.pendingTimers(), 2u);  // the loop, and the refresh 2 s later
    f.step(2);
    EXPECT_EQ(f.executor.pendingTimers(), 1u);
}

TEST(DeviceStoreDiscovery, AChangedNameIsANewCandidate) {
    DiscoveryFixture f;
    const auto before = f.candidate(1, 1, "Mouse");
    const auto after = f.candidate(1, 1, "Mouse Pro");
    f.answer(before);
    f.answer(after)->identity.value().name = "Mouse Pro";
    f.report({before});
    f.report({after});
    // The old link went absent and the new candidate took its place.
    ASSERT_EQ(f.store->links.get().size(), 1u);
    EXPECT_EQ(f.store->links.get()[0].candidate, after);
    EXPECT_FALSE(f.store->links.get()[0].absence.has_value());
    EXPECT_EQ(f.hid->opened(), (std::vector<DeviceCandidate>{before, after}));
}

TEST(DeviceStoreDiscovery, SourcesAreKeyedByIdAndTheirCandidatesMerged) {
    StoreFixture f;
    auto first = std::make_shared<FakeSource>("hid");
    auto twin = std::make_shared<FakeSource>("hid");
    auto ble = std::make_shared<FakeSource>("ble");
    f.sources = {first, twin, ble};
    f.store->start();
    EXPECT_TRUE(first->isStarted());
    EXPECT_FALSE(twin->isStarted());
    EXPECT_TRUE(ble->isStarted());

    // Equal ids of two sources are both kept; every list is sorted by id.
    const auto hid7 = DiscoveryFixture::candidate(7, 1, "A", "hid");
    const auto ble7 = DiscoveryFixture::candidate(7, 2, "B", "ble");
    const auto ble3 = DiscoveryFixture::candidate(3, 3, "C", "ble");
    first->report({hid7});
    ble->report({ble7, ble3});
    f.settled();
    EXPECT_EQ(f.store->candidates, (std::vector<DeviceCandidate>{ble3, ble7, hid7}));
}

TEST(DeviceStoreDiscovery, RefreshesEvery180SecondsCountedFromTheEndOfTheTick) {
    DiscoveryFixture f;
    std::vector<double> ticks;
    f.store->onTick = [&] { return slowTick(&f.executor, &ticks); };
    const double start =
        std::chrono::duration<double>(f.executor.clock().now().time_since_epoch()).count();
    f.executor.advance(Seconds{179});
    EXPECT_TRUE(ticks.empty());
    f.executor.advance(Seconds{1 + 190});
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_DOUBLE_EQ(ticks[0] - start, 180);
    EXPECT_DOUBLE_EQ(ticks[1] - start, 180 + 10 + 180);
}

TEST(DeviceStoreDiscovery, NothingRunsOnceTheStoreIsGone) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    const auto asleep = f.candidate(2, 2);
    f.answer(mouse);
    f.answer(asleep)->identity = fail(PeripheralError::timeout);
    f.report({mouse, asleep});
    f.store->leave(f.store->links.get()[0], false);
    f.executor.runUntilIdle();  // the grace period begins, and the device is opened again
    // The background loop, the retry and the grace period all wait.
    ASSERT_TRUE(f.store->retry.wait.has_value());
    ASSERT_GE(f.executor.pendingTimers(), 3u);

    f.store.reset();
    EXPECT_TRUE(f.hid->report({}));    // reaches nothing
    f.executor.runPosted(Seconds{1});  // the opening's answer comes back to no store
    f.executor.advance(Seconds{1000});
    EXPECT_EQ(f.executor.pendingTimers(), 0u);
}
