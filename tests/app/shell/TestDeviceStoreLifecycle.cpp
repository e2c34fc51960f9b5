// The quit path's wait: the store's quit runs in an event loop nested in the application's
// aboutToQuit, so the drain, which runs on that loop, writes what was queued before the program
// ends; a device that never answers holds the program no longer than the quit limit.
#include <QApplication>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "app/platform/QtExecutor.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DeviceStoreLifecycle.h"
#include "emulators/razer/RazerBluetoothEmulator.h"
#include "razer_device/RazerBluetoothMouse.h"
#include "runtime/LogCapture.h"
#include "tests/store/WriteFixture.h"

namespace cobaltine {
namespace {

// A store on the application's own executor, over one emulated Razer mouse (on a fake clock of
// its own, which its waits move), linked and selected as discovery would leave it. Its pointer
// settings but the DPI are still to be checked.
struct EmulatedMouseStore {
    testing::TemporaryFolder folder;
    QtExecutor executor;
    Defaults defaults{folder.root() / "config"};
    testing::FakeKeyMapping keyMapping;
    std::shared_ptr<FakeClock> mouseClock = std::make_shared<FakeClock>();
    std::shared_ptr<razer::RazerBluetoothEmulator> emulator =
        std::make_shared<razer::RazerBluetoothEmulator>(
            razer::RazerBluetoothEmulator::Model{}, mouseClock,
            [clock = mouseClock](MonotonicClock::TimePoint until) { clock->advanceTo(until); });
    std::shared_ptr<razer::RazerBluetoothMouse> mouse =
        razer::RazerBluetoothMouse::make(razer::RazerBluetoothEmulator::link(emulator), mouseClock);
    DeviceStore store{DeviceStore::Services{
        executor, defaults, std::make_shared<FindingFiles>(folder.store()),
        [] { return std::vector<std::shared_ptr<DeviceSource>>{}; }, keyMapping}};

    EmulatedMouseStore() {
        DeviceStore::Link link = testing::linkOf({});
        link.peripheral = mouse;
        link.device.state = *state(*mouse);
        std::vector<Stored> known;
        for (const Stored& setting : Stored::all())
            if (setting.name() == testing::dpiKey.name() || !setting.name().starts_with("pointer."))
                known.push_back(setting);
        link.device.findings = testing::editable(known);
        store.links.set({link});
        store.setSelection(link.device.id);
    }
    [[nodiscard]] const DeviceStore::Device& device() const {
        return store.links.get().front().device;
    }
    // What the mouse itself holds, read afresh through its driver.
    [[nodiscard]] std::optional<int> heldDPI() const {
        const auto read = state(*mouse);
        return read && read->pointer ? std::optional(read->pointer->dpi) : std::nullopt;
    }
};

// Runs the application's event loop until it is asked to quit, with `onQuit` on its aboutToQuit,
// once, as the application's quit path runs: Qt 6.8 emits aboutToQuit again for a quit asked
// while `onQuit` waits in the event loop.
void runUntilQuit(const std::function<void()>& onQuit) {
    bool quitting = false;
    const auto connection = QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&] {
        if (std::exchange(quitting, true)) return;
        onQuit();
    });
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QApplication::exec();
    QObject::disconnect(connection);
}

// The change is written before the loop ends; the setting probes queued behind it are not begun,
// so the quit does not wait for them. The change and the probes are queued on the quit's own turn
// of the loop, so the quit begins before the drain has finished any write, however the threads
// are scheduled.
TEST(DeviceStoreLifecycle, AChangeQueuedJustBeforeQuittingReachesTheDeviceBeforeTheLoopEnds) {
    EmulatedMouseStore f;
    ASSERT_TRUE(f.mouse);
    ASSERT_EQ(f.heldDPI(), 800);
    DeviceStoreLifecycle lifecycle(f.executor, f.store);
    const std::optional<Findings> findings = f.device().findings;

    bool wereProbesQueued = false;
    std::optional<int> heldWhenQueued;
    std::optional<bool> ended;
    runUntilQuit([&] {
        f.store.setDPI(1600, std::nullopt);
        f.store.discover(f.device().id, true);
        wereProbesQueued = !f.store.probing[f.device().id].empty();
        // Queued, not yet written: the drain starts on the event loop.
        heldWhenQueued = f.heldDPI();
        // Another quit while waiting (a second SIGTERM, the menu) does not cut the wait short.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        ended = lifecycle.quit(AppDelegate::quitWait);
    });
    EXPECT_TRUE(wereProbesQueued);
    EXPECT_EQ(heldWhenQueued, 800);
    EXPECT_EQ(ended, true);
    EXPECT_EQ(f.heldDPI(), 1600);
    // No probe ran: the findings learnt nothing.
    EXPECT_EQ(f.device().findings, findings);
}

// Runs a manual executor from Qt's event loop, as the application's executor runs there, moving
// its clock by `step` at each turn.
class ExecutorPump {
  public:
    ExecutorPump(ManualExecutor& executor, Seconds step) {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [&executor, step] {
            executor.runUntilIdle();
            if (step > Seconds{0}) executor.advance(step);
        });
        timer_.start(1);
    }

  private:
    QTimer timer_;
};

// A device call that never answers: the quit ends at its limit, answers false and logs what was
// left open.
TEST(DeviceStoreLifecycle, ADeviceThatNeverAnswersHoldsQuitNoLongerThanItsLimitAndIsNamed) {
    using TemporaryMouse = testing::FakeDevice<PointerDevice, TemporaryModeDevice>;
    struct Case {
        const char* name;
        const char* hung;  // the device call that never answers
        Seconds step;      // how far the store's clock moves at each turn of the loop
        double limit;      // seconds
        bool isEnded;      // the store's quit ended (else the loop's own guard ended the wait)
        std::vector<std::string> logged;  // "{}" stands for the device's id
    };
    const Case cases[] = {
        // The device's worker is held by the write, so it is not asked to leave either.
        {"the write never answers",
         "setDPI",
         Seconds{0.25},
         2.0,
         true,
         {"quit: {} had not left its temporary mode",
          "quit: the write of \"dpi\" to {} had not ended"}},
        {"the mode is never left",
         "leaveTemporaryMode",
         Seconds{0.25},
         2.0,
         true,
         {"quit: {} had not left its temporary mode"}},
        // The store's quit never ends: the guard, on real time, ends the wait anyway.
        {"the store's clock stands still",
         "setDPI",
         Seconds{0},
         0.05,
         false,
         {"quit: the store's quit had not ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<testing::FakeScript>();
        script->pointer = testing::mousePointer();
        testing::WriteFixture f(testing::editable(testing::mouseSettings()),
                                std::make_shared<TemporaryMouse>(script), script);
        script->hang(c.hung);
        f.store->setDPI(1200, std::nullopt);
        // A write that answers ends before the quit starts: the quit's limit is on the store's
        // clock, which runs far ahead of real time, so on a busy machine the write could still
        // be running when the quit gives up, and be named too.
        if (std::string_view(c.hung) != "setDPI") {
            ASSERT_TRUE(f.drained());
        }
        const auto start = f.executor.fakeClock().now();
        LogCapture log;
        {
            DeviceStoreLifecycle lifecycle(f.executor, *f.store);
            ExecutorPump pump(f.executor, c.step);
            EXPECT_FALSE(lifecycle.quit(c.limit));
        }
        std::vector<std::string> logged;
        for (const std::string& line : c.logged)
            logged.push_back(fmt::format(fmt::runtime(line), f.id));
        EXPECT_EQ(log.messages("shell"), logged);
        if (c.isEnded) {
            // Ended by the store at its limit, on its clock: not before, and at the first turn
            // after.
            const Seconds waited = f.executor.fakeClock().now() - start;
            EXPECT_GE(waited.count(), c.limit);
            EXPECT_LE(waited.count(), c.limit + c.step.count());
        }
        // On a busy machine the device call may start only after quit gave up waiting for it.
        EXPECT_TRUE(script->waitUntilHanging(c.hung));
        script->release(c.hung);
    }
}

// A write left open on a device without a temporary mode is named by its own line; the devices
// all left their modes, so the quit answers true and no line says they did not finish.
TEST(DeviceStoreLifecycle, AWriteLeftOpenAloneDoesNotCountAsDevicesUnfinished) {
    auto script = std::make_shared<testing::FakeScript>();
    script->pointer = testing::mousePointer();
    testing::WriteFixture f(testing::editable(testing::mouseSettings()),
                            std::make_shared<testing::Mouse>(script), script);
    script->hang("setDPI");
    f.store->setDPI(1200, std::nullopt);
    LogCapture log;
    {
        DeviceStoreLifecycle lifecycle(f.executor, *f.store);
        ExecutorPump pump(f.executor, Seconds{0.25});
        EXPECT_TRUE(lifecycle.quit(2.0));
    }
    EXPECT_EQ(log.messages("shell"),
              std::vector<std::string>{
                  fmt::format("quit: the write of \"dpi\" to {} had not ended", f.id)});
    EXPECT_TRUE(script->waitUntilHanging("setDPI"));
    script->release("setDPI");
}

}  // namespace
}  // namespace cobaltine
