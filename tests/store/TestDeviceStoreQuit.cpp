#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "tests/store/WriteFixture.h"
#include "tests/support/FakeSource.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using Temporary = FakeDevice<TemporaryModeDevice>;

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

// The quit path at its limit, 2.0 s; true once it ended.
Task<bool> quitting(DeviceStore* store) {
    co_await store->quit(2.0);
    co_return true;
}

// Spawns the quit path; what it holds once quit ended.
std::shared_ptr<std::optional<bool>> startQuit(StoreFixture& f) {
    auto done = std::make_shared<std::optional<bool>>();
    spawn(f.executor, into(quitting(f.store.get()), done));
    return done;
}

}  // namespace

TEST(DeviceStoreQuit, WithoutTemporaryModesOrQueuedWritesQuitEndsAtOnce) {
    StoreFixture f;
    f.store->links.set(linksOf({{}}));
    const auto done = startQuit(f);
    // The store's clock stands still.
    EXPECT_TRUE(f.executor.runUntil([&] { return done->has_value(); }, Seconds{5}));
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
    EXPECT_TRUE(done->has_value());
    for (const auto& script : scripts)
        script->release("leaveTemporaryMode");
    // Devices that answer in time end quit at once.
    const auto again = startQuit(f);
    EXPECT_TRUE(f.executor.runUntil([&] { return again->has_value(); }, Seconds{5}));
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
    EXPECT_TRUE(f.store->leaveTemporaryModes(2.0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    for (const auto& script : scripts)
        EXPECT_EQ(script->callsSoFar(), std::vector<std::string>{"leaveTemporaryMode"});

    // One that never answers holds it for the limit, not longer.
    scripts[1]->hang("leaveTemporaryMode");
    started = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.store->leaveTemporaryModes(0.3));
    const auto waited = std::chrono::steady_clock::now() - started;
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

// Quit as a task: a change made just before quitting is written, and the devices leave their
// temporary modes meanwhile; a device that does not answer holds quit up to its limit only.
TEST(DeviceStoreQuit, QuitWritesWhatIsQueuedWithinItsLimit) {
    using TemporaryMouse = FakeDevice<PointerDevice, TemporaryModeDevice>;
    struct Case {
        const char* name;
        std::vector<std::string> hung;  // device calls that never answer
    };
    const Case cases[] = {
        {"every device answers", {}},
        {"the write never answers", {"setDPI"}},
        {"the device never leaves its temporary mode", {"leaveTemporaryMode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<FakeScript>();
        script->pointer = mousePointer();
        WriteFixture f(editable(mouseSettings()), std::make_shared<TemporaryMouse>(script), script);
        for (const std::string& operation : c.hung)
            f.script->hang(operation);
        f.store->setDPI(1200, std::nullopt);
        auto done = std::make_shared<std::optional<bool>>();
        spawn(f.executor, into(quitting(f.store.get()), done));
        // The store's clock stands still: what answers lets quit end at once.
        const bool isDone = f.executor.runUntil([&] { return done->has_value(); },
                                                Seconds{c.hung.empty() ? 5.0 : 0.3});
        EXPECT_EQ(isDone, c.hung.empty());
        if (c.hung.empty()) {
            // Written, read back, and the mode left.
            const std::vector<std::string> calls = f.script->callsSoFar();
            for (const char* call : {"setDPI(1200,none)", "leaveTemporaryMode"})
                EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
            EXPECT_TRUE(f.store->session.beginReading());
            // The read-back ran: the fake kept its DPI, and the shown one went back to it.
            EXPECT_EQ(f.shownDPI(), 800);
            continue;
        }
        f.executor.advance(Seconds{1.5});
        EXPECT_FALSE(done->has_value());
        f.executor.advance(Seconds{0.5});
        EXPECT_TRUE(done->has_value());
        for (const std::string& operation : c.hung)
            f.script->release(operation);
    }
}
