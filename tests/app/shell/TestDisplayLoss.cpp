// A lost display, in-process: Qt's messages of a broken X11 or Wayland connection, logged as a
// warning or as a fatal message, from the main thread or from others (Qt's Wayland event thread
// logs it), reach the handler, which takes the quit path's steps once, without the display or a
// nested event loop, and ends the process with status 1 before Qt's own end. The real program
// cannot be given a fake key mapping layer (the demo's refuses every mapping), so here the steps
// run over an emulated LampArray keyboard that holds its lamps (its temporary mode) and a
// keyboard carrying a software key mapping through a fake mapping layer.
#include <QCoreApplication>
#include <QMessageLogger>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/platform/QtExecutor.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DeviceStoreLifecycle.h"
#include "app/shell/DisplayLoss.h"
#include "app/shell/QuitSteps.h"
#include "emulators/lamparray/LampArrayEmulator.h"
#include "peripherals/contract/UsageProfile.h"
#include "peripherals/lamparray/LampArray.h"
#include "tests/app/shell/PrivateBus.h"
#include "tests/store/StoreFixture.h"

namespace cobaltine {
namespace {

// The store of a run at the moment its display goes: on the application's executor, over an
// emulated LampArray keyboard whose lamps the host holds, and one keyboard carrying a software key
// mapping written through a fake layer; the quit steps over them as the delegate makes them.
struct LossScene {
    testing::TemporaryFolder folder;
    QtExecutor executor;
    Defaults defaults{folder.root() / "config"};
    testing::FakeKeyMapping keyMapping;
    std::shared_ptr<LampArrayEmulator> emulator = std::make_shared<LampArrayEmulator>();
    DeviceStore store{DeviceStore::Services{
        executor, defaults, std::make_shared<FindingFiles>(folder.store()),
        [] { return std::vector<std::shared_ptr<DeviceSource>>{}; }, keyMapping}};
    DeviceStoreLifecycle lifecycle{executor, store};
    QuitSteps steps{lifecycle, store.keyboards, AppDelegate::quitWait};

    LossScene() {
        auto made =
            UsageProfile::lampArray().make(emulator, emulator->candidate(), emulator->interface());
        if (made) {
            auto lamps = std::dynamic_pointer_cast<LampArray>(*made);
            // A fixed colour: the host takes the lamps over until it hands them back.
            (void)lamps->setEffect(LightEffect(LightEffect::Kind::fixed, {RGB{255, 0, 0}}),
                                   {LampArray::zone()}, std::nullopt);
            DeviceStore::Link link = testing::linkOf({});
            link.peripheral = lamps;
            store.links.set({link});
        }
        SoftwareKeyboards& keyboards = *store.keyboards;
        keyboards.setEnabled(true);
        KeyboardArrangement arrangement;
        arrangement.keys.push_back({.slot = 1, .x = 1});
        arrangement.caps = {{1, InputAction::key(0, 0x04)}};
        keyboards.attach(
            {DeviceCandidate{.id = 1, .source = "hid", .location = 20, .name = "board"}, "usb-1",
             arrangement, "Board K"},
            "hid.20");
        keyboards.assign(InputAction::key(0, 0x05), 1, "usb-1");
    }

    [[nodiscard]] long mappingUndos() const {
        return std::count_if(keyMapping.calls.begin(), keyMapping.calls.end(),
                             [](const testing::FakeKeyMapping::Call& call) {
                                 return call.candidate == "board" && call.remaps.empty();
                             });
    }
};

enum class LossFrom { mainThread, otherThread, everyThread };

void sayLoss(const char* text, QtMsgType type) {
    const QMessageLogger logger;
    if (type == QtFatalMsg) logger.fatal("%s", text);
    logger.warning("%s", text);
}

// In the child process: the scene, the handler with the quit steps, then Qt's message. `last`
// says what the steps left, and the handler ends the process.
void loseTheDisplay(const char* text, QtMsgType type, LossFrom from) {
    LossScene scene;
    std::fprintf(stderr, "before: lamps held %s, mapping held %s\n",
                 scene.emulator->isAutonomous() ? "no" : "yes",
                 scene.keyMapping.held.contains("board") ? "yes" : "no");
    std::atomic<int> runs = 0;
    DisplayLoss loss([&] {
        std::fprintf(stderr, "after the steps: runs %d, lamps handed back %s, mapping undos %ld\n",
                     runs.load(), scene.emulator->isAutonomous() ? "yes" : "no",
                     scene.mappingUndos());
        // The process ends without destructors: the scene's folder goes here.
        std::error_code error;
        std::filesystem::remove_all(scene.folder.root(), error);
    });
    loss.setSteps(
        scene.executor,
        [&] {
            ++runs;
            scene.steps.run(QuitSteps::Wait::blocking);
        },
        AppDelegate::quitWait);
    switch (from) {
        case LossFrom::mainThread:
            sayLoss(text, type);
            break;
        case LossFrom::otherThread:
            // As Qt's Wayland event thread: the main thread runs its event loop meanwhile.
            std::thread([text, type] { sayLoss(text, type); }).detach();
            break;
        case LossFrom::everyThread:
            // Logged again and again, at once: the steps run once all the same.
            for (int i = 0; i < 3; ++i)
                std::thread([text, type] { sayLoss(text, type); }).detach();
            sayLoss(text, type);
            break;
    }
    testing::processEventsUntil([] { return false; }, 20000);
}

// In the child process: the quit path waits for a key held on the keyboard when the display goes,
// said from the main thread (within the quit's event loop) or from another.
void loseTheDisplayWhileAKeyIsHeld(LossFrom from) {
    LossScene scene;
    scene.keyMapping.keyHeld = {"board"};
    DisplayLoss loss([&] {
        std::fprintf(stderr, "after the steps: mapping held %s\n",
                     scene.keyMapping.held.contains("board") ? "yes" : "no");
        std::error_code error;
        std::filesystem::remove_all(scene.folder.root(), error);
    });
    loss.setSteps(
        scene.executor, [&] { scene.steps.run(QuitSteps::Wait::blocking); }, AppDelegate::quitWait);
    QTimer::singleShot(std::chrono::milliseconds(500), [&scene, from] {
        std::fprintf(stderr, "the wait for the key began %s\n",
                     scene.mappingUndos() > 0 ? "yes" : "no");
        const char* text = "The X11 connection broke (error 1). Did the X11 server die?";
        if (from == LossFrom::mainThread)
            sayLoss(text, QtWarningMsg);
        else
            std::thread([text] { sayLoss(text, QtWarningMsg); }).detach();
    });
    scene.steps.run(QuitSteps::Wait::eventLoop);
    std::fprintf(stderr, "the quit path went on\n");
}

TEST(DisplayLoss, KnowsTheMessagesOfALostDisplay) {
    for (const QtMsgType type : {QtWarningMsg, QtCriticalMsg, QtFatalMsg}) {
        EXPECT_TRUE(DisplayLoss::isLoss(
            type, "The X11 connection broke (error 1). Did the X11 server die?"));
        EXPECT_TRUE(DisplayLoss::isLoss(
            type, "The Wayland connection broke. Did the Wayland compositor die?"));
        EXPECT_TRUE(DisplayLoss::isLoss(
            type, "The Wayland connection experienced a fatal error: Protocol error"));
        EXPECT_FALSE(
            DisplayLoss::isLoss(type, "Wayland does not support QWindow::requestActivate()"));
    }
    for (const QtMsgType type : {QtDebugMsg, QtInfoMsg})
        EXPECT_FALSE(DisplayLoss::isLoss(
            type, "The Wayland connection broke. Did the Wayland compositor die?"));
}

// Each message, as a warning and as a fatal message, from the main thread, from another one and
// from several at once: the lamps are handed back and the key mapping undone, once, before
// `last`, and the process ends with status 1 (a fatal message's abort would end it by SIGABRT).
TEST(DisplayLoss, QtsMessageTakesTheQuitStepsOnceAndEndsWithStatusOne) {
    const bool wasThreadsafe = GTEST_FLAG_GET(death_test_style) == "threadsafe";
    // A fresh process for each case, with Qt's application and threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const texts[] = {
        "The X11 connection broke (error 1). Did the X11 server die?",
        "The Wayland connection broke. Did the Wayland compositor die?",
        "The Wayland connection experienced a fatal error: Broken pipe",
    };
    const char* const expected =
        "before: lamps held yes, mapping held yes.*"
        "Cobaltine quit without the display: leaving temporary modes.*"
        "Cobaltine quit: temporary modes left, key mappings removed.*"
        "after the steps: runs 1, lamps handed back yes, mapping undos 1";
    for (const char* text : texts)
        for (const QtMsgType type : {QtWarningMsg, QtFatalMsg})
            for (const LossFrom from :
                 {LossFrom::mainThread, LossFrom::otherThread, LossFrom::everyThread}) {
                SCOPED_TRACE(::testing::Message()
                             << text << (type == QtFatalMsg ? " fatal" : " warning") << " from "
                             << static_cast<int>(from));
                // A sanitizer's report ends a process with status 1 too: none may show.
                EXPECT_EXIT(
                    loseTheDisplay(text, type, from), ::testing::ExitedWithCode(1),
                    ::testing::AllOf(::testing::ContainsRegex(expected),
                                     ::testing::Not(::testing::HasSubstr("Sanitizer")),
                                     ::testing::Not(::testing::HasSubstr("runtime error"))));
            }
    if (!wasThreadsafe) GTEST_FLAG_SET(death_test_style, "fast");
}

// The display lost while the quit path waits for a held key: the wait goes on without the
// display, within the quit limit, and the line names the keyboard whose mapping is left.
TEST(DisplayLoss, ALossWhileTheQuitWaitsForAHeldKeyNamesTheKeyboardLeft) {
    const bool wasThreadsafe = GTEST_FLAG_GET(death_test_style) == "threadsafe";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const LossFrom from : {LossFrom::mainThread, LossFrom::otherThread}) {
        SCOPED_TRACE(from == LossFrom::mainThread ? "from the main thread" : "from another");
        EXPECT_EXIT(loseTheDisplayWhileAKeyIsHeld(from), ::testing::ExitedWithCode(1),
                    ::testing::AllOf(
                        ::testing::ContainsRegex(
                            "the wait for the key began yes.*"
                            "Cobaltine quit: temporary modes left, key mappings removed but on "
                            "\"Board K\", where a key stayed held.*"
                            "after the steps: mapping held yes"),
                        ::testing::Not(::testing::HasSubstr("went on")),
                        ::testing::Not(::testing::HasSubstr("Sanitizer")),
                        ::testing::Not(::testing::HasSubstr("runtime error"))));
    }
    if (!wasThreadsafe) GTEST_FLAG_SET(death_test_style, "fast");
}

}  // namespace
}  // namespace cobaltine
