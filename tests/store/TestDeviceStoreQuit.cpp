#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/store/WriteFixture.h"
#include "tests/support/FakeSource.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using Temporary = FakeDevice<TemporaryModeDevice>;

}  // namespace

namespace cobaltine {

// What was left open, readable in a failure message.
void PrintTo(const QuitOutcome::Open& open, std::ostream* out) {
    static constexpr const char* kinds[] = {"leaving", "writing", "queued"};
    *out << kinds[static_cast<int>(open.kind)] << " " << open.device << " \"" << open.key << "\"";
}

}  // namespace cobaltine

namespace {

Task<void> reading(std::function<Task<std::vector<std::string>>()> read,
                   std::shared_ptr<std::optional<std::vector<std::string>>> out) {
    *out = co_await read();
}

// A source whose interfaces and detection lines are given only once `free` is set, noting the
// threads that asked.
class AskedSource final : public DeviceSource {
  public:
    std::promise<void> free;

    [[nodiscard]] bool wasAskedOn(std::thread::id thread) {
        std::lock_guard guard(lock_);
        return std::find(askers_.begin(), askers_.end(), thread) != askers_.end();
    }

    std::string id() const override { return "hid"; }
    void start(OnChange) override {}
    AnyResult<std::shared_ptr<Peripheral>> peripheral(const DeviceCandidate&) override {
        return nullptr;
    }
    std::vector<HIDInterface> interfaces(const DeviceCandidate&) override {
        asked();
        return {HIDInterface{}};
    }
    std::vector<std::string> detection(const DeviceCandidate&) override {
        asked();
        return {"asked"};
    }

  private:
    void asked() {
        freed_.wait();
        std::lock_guard guard(lock_);
        askers_.push_back(std::this_thread::get_id());
    }
    std::shared_future<void> freed_ = free.get_future().share();
    std::mutex lock_;
    std::vector<std::thread::id> askers_;
};

// Spawns the quit path at its limit, 2.0 s; what it left open, once it ended.
std::shared_ptr<std::optional<QuitOutcome>> startQuit(StoreFixture& f) {
    auto done = std::make_shared<std::optional<QuitOutcome>>();
    spawn(f.executor, into(f.store->quit(2.0), done));
    return done;
}

}  // namespace

TEST(DeviceStoreQuit, WithoutTemporaryModesOrQueuedWritesQuitEndsAtOnce) {
    StoreFixture f;
    f.store->links.set(linksOf({{}}));
    const auto done = startQuit(f);
    // The store's clock stands still.
    ASSERT_TRUE(f.executor.runUntil([&] { return done->has_value(); }, Seconds{5}));
    EXPECT_TRUE((*done)->isDone());
}

TEST(DeviceStoreQuit, DevicesLeaveTheirModesTogetherWithinTheLimit) {
    StoreFixture f;
    auto links = linksOf({{.location = 20}, {.location = 30, .isPartial = true}});
    std::vector<std::shared_ptr<FakeScript>> scripts;
    for (auto& link : links) {
        scripts.push_back(std::make_shared<FakeScript>());
        scripts.back()->hang("leaveTemporaryMode");
        link.peripheral = std::make_shared<Temporary>(scripts.back());
    }
    // An absent link without a worker is asked as well.
    links[1].absence = f.store->absence(false);
    links[1].worker = nullptr;
    f.store->links.set(links);
    const auto done = startQuit(f);
    f.executor.runUntilIdle();
    // Both were asked while neither answered: at the same time.
    for (const auto& script : scripts)
        EXPECT_TRUE(script->waitUntilHanging("leaveTemporaryMode", std::chrono::seconds(5)));
    f.executor.advance(Seconds{1.9});
    EXPECT_FALSE(done->has_value());
    f.executor.advance(Seconds{0.1});
    ASSERT_TRUE(done->has_value());
    // Each device that had not left is named.
    using Open = QuitOutcome::Open;
    EXPECT_EQ((*done)->open, (std::vector<Open>{{Open::Kind::leaving, links[0].device.id, ""},
                                                {Open::Kind::leaving, links[1].device.id, ""}}));
    for (const auto& script : scripts)
        script->release("leaveTemporaryMode");
    // Devices that answer in time end quit at once.
    const auto again = startQuit(f);
    ASSERT_TRUE(f.executor.runUntil([&] { return again->has_value(); }, Seconds{5}));
    EXPECT_TRUE((*again)->isDone());
}

// Without the main executor (the display went): the devices are asked on their workers and waited
// for on the calling thread, in real time, at most the limit.
TEST(DeviceStoreQuit, LeavingWithoutTheExecutorWaitsForTheDevicesAtMostItsLimit) {
    StoreFixture f;
    auto links = linksOf({{.location = 20}, {.location = 30, .isPartial = true}});
    std::vector<std::shared_ptr<FakeScript>> scripts;
    for (auto& link : links) {
        scripts.push_back(std::make_shared<FakeScript>());
        link.peripheral = std::make_shared<Temporary>(scripts.back());
    }
    links[1].absence = f.store->absence(false);
    links[1].worker = nullptr;
    f.store->links.set(links);
    // Devices that answer end the wait at once.
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(f.store->leaveTemporaryModes(2.0).isDone());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    for (const auto& script : scripts)
        EXPECT_EQ(script->callsSoFar(), std::vector<std::string>{"leaveTemporaryMode"});

    // One that never answers holds it for the limit, not longer.
    scripts[1]->hang("leaveTemporaryMode");
    started = std::chrono::steady_clock::now();
    const QuitOutcome outcome = f.store->leaveTemporaryModes(0.3);
    const auto waited = std::chrono::steady_clock::now() - started;
    // It is named.
    EXPECT_EQ(outcome.open, (std::vector<QuitOutcome::Open>{
                                {QuitOutcome::Open::Kind::leaving, links[1].device.id, ""}}));
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_TRUE(scripts[1]->waitUntilHanging("leaveTemporaryMode", std::chrono::seconds(5)));
    scripts[1]->release("leaveTemporaryMode");
}

TEST(DeviceStoreQuit, TheReportSourceOfTheSelectedDevice) {
    StoreFixture f;
    auto source = std::make_shared<FakeSource>("hid");
    auto script = std::make_shared<FakeScript>();
    script->reportLines = {"line"};
    auto links = linksOf({{.location = 20},
                          {.location = 30,
                           .vendor = 0x46D,
                           .product = 0xC539,
                           .isPartial = true,
                           .isAsleep = true}});
    links[0].peripheral = std::make_shared<FakeDevice<>>(script);
    f.store->links.set(links);
    const auto report = [&] {
        auto out = std::make_shared<std::optional<std::optional<DeviceStore::ReportSource>>>();
        spawn(f.executor, into(f.store->reportSource(), out));
        EXPECT_TRUE(f.executor.runUntil([&] { return out->has_value(); }, Seconds{5}));
        return out->value_or(std::nullopt);
    };
    EXPECT_FALSE(report());
    f.store->setSelection(links[0].device.id);
    // The link's source is not known.
    EXPECT_FALSE(report());

    source->setDetection(links[0].candidate, {"found"});
    f.store->sources["hid"] = source;
    const auto found = report();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->device.id, links[0].device.id);
    EXPECT_EQ(found->controller, "hid");
    EXPECT_EQ(found->detection,
              (std::vector<std::string>{"found", "receiver without peripheral: 46D:C539 hid"}));

    // The reader keeps the device object after the device left.
    f.store->links.set({});
    auto lines = std::make_shared<std::optional<std::vector<std::string>>>();
    spawn(f.executor, reading(found->read, lines));
    ASSERT_TRUE(f.executor.runUntil([&] { return lines->has_value(); }, Seconds{5}));
    ASSERT_FALSE((*lines)->empty());
    EXPECT_EQ((*lines)->front(), "line");
}

TEST(DeviceStoreQuit, TheReportSourceAsksTheSourceOffTheMainExecutor) {
    StoreFixture f;
    // A source whose answers wait for a busy queue of its own, as a HID monitor's do while it
    // opens a device.
    auto source = std::make_shared<AskedSource>();
    auto links = linksOf({{.location = 20}});
    f.store->links.set(links);
    f.store->setSelection(links[0].device.id);
    f.store->sources["hid"] = source;
    auto out = std::make_shared<std::optional<std::optional<DeviceStore::ReportSource>>>();
    spawn(f.executor, into(f.store->reportSource(), out));
    // The main executor is free while the source is busy.
    f.executor.runUntilIdle();
    EXPECT_FALSE(out->has_value());
    source->free.set_value();
    ASSERT_TRUE(f.executor.runUntil([&] { return out->has_value(); }, Seconds{5}));
    ASSERT_TRUE(out->value());
    EXPECT_EQ(out->value()->interfaces.size(), 1u);
    EXPECT_EQ(out->value()->detection, std::vector<std::string>{"asked"});
    EXPECT_FALSE(source->wasAskedOn(std::this_thread::get_id()));
}

TEST(DeviceStoreQuit, AReportSourceAskedWhenTheStoreGoesGivesNothing) {
    auto source = std::make_shared<AskedSource>();
    auto out = std::make_shared<std::optional<std::optional<DeviceStore::ReportSource>>>();
    StoreFixture f;
    auto links = linksOf({{.location = 20}});
    f.store->links.set(links);
    f.store->setSelection(links[0].device.id);
    f.store->sources["hid"] = source;
    spawn(f.executor, into(f.store->reportSource(), out));
    f.executor.runUntilIdle();
    f.store.reset();
    source->free.set_value();
    ASSERT_TRUE(f.executor.runUntil([&] { return out->has_value(); }, Seconds{5}));
    EXPECT_FALSE(out->value());
}

// Quit as a task: the changes made just before quitting are written and the devices leave their
// temporary modes meanwhile, with nothing read back, as nobody is left to see it. A device call
// that never answers holds quit up to its limit only, and what was left open is named.
TEST(DeviceStoreQuit, QuitWritesWhatIsQueuedWithinItsLimitAndNamesWhatItLeftOpen) {
    using TemporaryMouse = FakeDevice<PointerDevice, TemporaryModeDevice>;
    using Open = QuitOutcome::Open;
    struct Case {
        const char* name;
        std::string hung;  // the device call that never answers; none when empty
        std::vector<std::pair<Open::Kind, std::string>> open;  // what is left open, by key
    };
    const Case cases[] = {
        {"every device answers", "", {}},
        // The device's worker is held: the device is not asked to leave before the write ends.
        {"the first write never answers",
         "setDPI",
         {{Open::Kind::leaving, ""},
          {Open::Kind::writing, "dpi"},
          {Open::Kind::queued, "liftOff"}}},
        // The same the other way round: the write after the one under way waits for the leaving.
        {"the device never leaves its temporary mode",
         "leaveTemporaryMode",
         {{Open::Kind::leaving, ""}, {Open::Kind::writing, "liftOff"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<FakeScript>();
        script->pointer = mousePointer();
        WriteFixture f(editable(mouseSettings()), std::make_shared<TemporaryMouse>(script), script);
        if (!c.hung.empty()) f.script->hang(c.hung);
        f.store->setDPI(1200, std::nullopt);
        f.store->setLiftOff(0);
        const auto done = startQuit(f);
        // The store's clock stands still: what answers lets quit end at once.
        const bool isEnded = f.executor.runUntil([&] { return done->has_value(); },
                                                 Seconds{c.open.empty() ? 5.0 : 0.3});
        EXPECT_EQ(isEnded, c.open.empty());
        if (c.open.empty()) {
            EXPECT_TRUE((*done)->isDone());
            // Written, the mode left, and nothing read after the writes.
            EXPECT_EQ(f.writes(), (std::vector<std::string>{"setDPI(1200,none)", "setLiftOff(0)"}));
            const std::vector<std::string> calls = f.script->callsSoFar();
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "leaveTemporaryMode"), 1);
            const auto written = std::find(calls.begin(), calls.end(), "setDPI(1200,none)");
            EXPECT_EQ(std::count(written, calls.end(), "pointerSettings"), 0);
            EXPECT_EQ(f.shownDPI(), 1200);
            EXPECT_TRUE(f.store->session.beginReading());
            continue;
        }
        f.executor.advance(Seconds{1.5});
        EXPECT_FALSE(done->has_value());
        f.executor.advance(Seconds{0.5});
        ASSERT_TRUE(done->has_value());
        std::vector<Open> open;
        for (const auto& [kind, key] : c.open)
            open.push_back({kind, f.id, key});
        EXPECT_EQ((*done)->open, open);
        f.script->release(c.hung);
    }
}

// Setting probes queued before the quit are not begun once it starts, and none is queued
// afterwards; the probe under way stops before it writes, or ends once it wrote, and the change
// queued behind the probes is written. With every probe run first, the quit of a device with many
// unchecked settings took its whole limit.
TEST(DeviceStoreQuit, QuitBeginsNoProbeAndWritesTheChangeQueuedBehindThem) {
    using Prober = FakeDevice<PointerDevice, ProbingDevice, TemporaryModeDevice>;
    struct Case {
        const char* name;
        const char* hung;      // where the first probe is when the quit starts
        std::size_t rewrites;  // the probe's write, made or not
    };
    const Case cases[] = {
        {"reading the state before its write", "pointerSettings", 0},
        {"writing", "rewrite", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<FakeScript>();
        script->pointer = mousePointer();
        // The DPI is known editable; the other pointer settings are still to be checked.
        WriteFixture f(editable({dpiKey}), std::make_shared<Prober>(script), script);
        f.store->discover(f.id, true);
        ASSERT_GE(f.store->probing[f.id].size(), 3u);
        f.script->hang(c.hung);
        ASSERT_TRUE(f.runUntilHanging(c.hung));
        f.store->setDPI(1200, std::nullopt);

        const auto done = startQuit(f);
        f.executor.runUntilIdle();
        // A state read (as the refresh makes) queues no probe any more.
        f.store->discover(f.id, false);
        f.script->release(c.hung);
        ASSERT_TRUE(f.executor.runUntil([&] { return done->has_value(); }, Seconds{5}));
        EXPECT_TRUE((*done)->isDone());
        const std::vector<std::string> writes = f.writes();
        ASSERT_EQ(writes.size(), c.rewrites + 1) << ::testing::PrintToString(writes);
        if (c.rewrites == 1) {
            EXPECT_TRUE(writes.front().starts_with("rewrite("));
        }
        EXPECT_EQ(writes.back(), "setDPI(1200,none)");
        const std::vector<std::string> calls = f.script->callsSoFar();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "leaveTemporaryMode"), 1);
        EXPECT_TRUE(f.store->queued.isEmpty());
        // The probes not made are not taken for running: a later run probes them again.
        EXPECT_TRUE(f.store->probing[f.id].empty());
    }
}

// The quit begins while a probe writes: the probe still reads the state once more after its
// write, to put back what the write changed, and the quit waits for it within its limit. Where
// that reading outlasts the limit, the quit ends then and names the probe as the write under
// way. The probe used to end without reading the state after its write, leaving on the device
// what that write changed besides its own setting.
TEST(DeviceStoreQuit, TheQuitWaitsWithinItsLimitForAProbeThatWroteToPutBackItsChange) {
    auto script = std::make_shared<FakeScript>();
    script->pointer = mousePointer();
    script->readsStop = true;
    using Prober = FakeDevice<PointerDevice, ProbingDevice>;
    WriteFixture f(editable({dpiKey}), std::make_shared<Prober>(script), script);
    f.store->discover(f.id, true);
    f.script->hang("rewrite");
    ASSERT_TRUE(f.runUntilHanging("rewrite"));
    const auto done = startQuit(f);
    f.executor.runUntilIdle();
    f.script->hang("pointerSettings");
    f.script->release("rewrite");
    // The state after the write is read although the probe was asked to stop.
    ASSERT_TRUE(f.runUntilHanging("pointerSettings"));
    f.executor.advance(Seconds{1.9});
    EXPECT_FALSE(done->has_value());
    f.executor.advance(Seconds{0.1});
    ASSERT_TRUE(done->has_value());
    ASSERT_EQ((*done)->open.size(), 1u) << ::testing::PrintToString((*done)->open);
    EXPECT_EQ((*done)->open.front().kind, QuitOutcome::Open::Kind::writing);
    EXPECT_EQ((*done)->open.front().device, f.id);
    EXPECT_TRUE((*done)->open.front().key.starts_with(DeviceStore::probeKeyPrefix));
    f.script->release("pointerSettings");
    ASSERT_TRUE(f.drained());
    EXPECT_TRUE(f.store->probing[f.id].empty());
}
