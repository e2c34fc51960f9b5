// The key capture on synthesized key events: what ends it, what it takes and what passes.
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "app/editor/KeyCapture.h"
#include "tests/app/editor/KeyPress.h"

namespace cobaltine {
namespace {

struct CaptureScene {
    KeyRecordingWindow window;
    KeyRecordingWindow other;
    KeyCapture capture;
    std::vector<std::uint16_t> captured;

    // The handler keeps a pointer to this scene, so a scene must stay where it is once started.
    void start() {
        capture.start(&window, [this](const QKeyEvent& event) {
            // Native scan codes on X11 and Wayland are the kernel's key codes plus 8, so KEY_K,
            // 37, arrives as 45 and is stored as 37 again.
            captured.push_back(std::uint16_t(event.nativeScanCode() - 8));
        });
    }
};

TEST(KeyCapture, AModifierAloneDoesNotEndItAndTheFirstKeyDownIsTakenAndEndsIt) {
    CaptureScene scene;
    scene.start();
    ASSERT_TRUE(scene.capture.isRunning());
    pressKey(&scene.window, Qt::Key_Shift, KEY_LEFTSHIFT, Qt::ShiftModifier);
    pressKey(&scene.window, Qt::Key_Meta, KEY_LEFTMETA, Qt::MetaModifier);
    EXPECT_TRUE(scene.capture.isRunning());
    pressKey(&scene.window, Qt::Key_K, KEY_K, Qt::ShiftModifier);
    EXPECT_FALSE(scene.capture.isRunning());
    EXPECT_EQ(scene.captured, std::vector<std::uint16_t>{KEY_K});
    // Consumed: the window never saw it, and the next key is the window's again.
    pressKey(&scene.window, Qt::Key_J, KEY_J);
    EXPECT_EQ(scene.captured, std::vector<std::uint16_t>{KEY_K});
    // Both modifiers reached the window although the capture was running; only K is absent, as the
    // capture consumed it.
    EXPECT_EQ(scene.window.keys, (std::vector<int>{Qt::Key_Shift, Qt::Key_Meta, Qt::Key_J}));
}

TEST(KeyCapture, AKeyPressedInAnotherWindowEndsItAndPassesThrough) {
    CaptureScene scene;
    std::vector<bool> changes;
    // Set before the start, so that the change to running is recorded too.
    scene.capture.setRunningChanged([&changes](bool isRunning) { changes.push_back(isRunning); });
    scene.start();
    pressKey(&scene.other, Qt::Key_A, KEY_A);
    EXPECT_FALSE(scene.capture.isRunning());
    EXPECT_TRUE(scene.captured.empty());
    EXPECT_EQ(scene.other.keys, std::vector<int>{Qt::Key_A});
    // Exactly one notice for each change: a second notice of the same end would fail here.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST(KeyCapture, DeactivatingOrClosingTheWindowEndsIt) {
    for (QEvent::Type ending : {QEvent::WindowDeactivate, QEvent::Close}) {
        CaptureScene scene;
        scene.start();
        QEvent event(ending);
        // Sent straight to the window and handled before the call returns, so the capture's state
        // can be checked at once.
        QApplication::sendEvent(&scene.window, &event);
        EXPECT_FALSE(scene.capture.isRunning()) << ending;
        scene.window.show();
        pressKey(&scene.window, Qt::Key_A, KEY_A);
        // The key pressed after the end shows that the handler is no longer called, which
        // isRunning() alone would not prove.
        EXPECT_TRUE(scene.captured.empty()) << ending;
    }
}

TEST(KeyCapture, WithoutAWindowNothingRunsAndAReleasedCaptureLeavesNoWatcher) {
    // Declared outside the inner block to outlive the capture, which is destroyed while still
    // running.
    KeyRecordingWindow window;
    {
        KeyCapture capture;
        capture.start(nullptr, [](const QKeyEvent&) { ADD_FAILURE(); });
        EXPECT_FALSE(capture.isRunning());
        capture.start(&window, [](const QKeyEvent&) { ADD_FAILURE(); });
    }
    // A watcher left on the window or application would call the failing handler here or keep the
    // key from the window.
    pressKey(&window, Qt::Key_A, KEY_A);
    EXPECT_EQ(window.keys, std::vector<int>{Qt::Key_A});
}

}  // namespace
}  // namespace cobaltine
