// The keystroke editor: its switches and key list show what is stored, and a capture puts the
// key pressed or shows a refusal.
#include <linux/input-event-codes.h>

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/editor/Keystroke.h"
#include "app/localization/Tr.h"
#include "tests/app/editor/KeyPress.h"
#include "tests/app/kit/MouseClick.h"

namespace cobaltine {
namespace {

// The editor in a window of its own, with its owner storing what it puts.
struct KeystrokeScene {
    InputLayout layout;
    std::uint8_t modifiers;
    std::uint8_t usage;
    std::vector<std::pair<int, int>> puts;
    KeyRecordingWindow window;
    Keystroke* editor;

    KeystrokeScene(InputLayout givenLayout, std::uint8_t givenModifiers, std::uint8_t givenUsage)
        : layout(std::move(givenLayout)), modifiers(givenModifiers), usage(givenUsage) {
        editor = new Keystroke(layout, modifiers, usage, [this](std::uint8_t m, std::uint8_t u) {
            puts.emplace_back(m, u);
            modifiers = m;
            usage = u;
            editor->setKeystroke(layout, modifiers, usage);
        });
        auto* column = new QVBoxLayout(&window);
        column->addWidget(editor);
        editor->show();
        window.adjustSize();
        // Made active directly, not asked of a window system the tests may not have; the call is
        // deprecated in newer Qt, which offers no direct replacement.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(&window);
        QT_WARNING_POP
    }
};

InputLayout keystrokeKeysLayout(bool allowsModifiers) {
    return InputLayout(
        InputLayout::Fields{.keys = {0x04, 0x0E, 0x29}, .allowsModifiers = allowsModifiers});
}

TEST(Keystroke, FlippingShiftOnModifiersFiveStoresSevenAndBack) {
    KeystrokeScene scene(keystrokeKeysLayout(true), 0x05, 0x04);
    const auto& switches = scene.editor->modifierSwitches();
    ASSERT_EQ(switches.size(), 4U);
    EXPECT_EQ(switches[0]->isChecked(), true);
    EXPECT_EQ(switches[1]->isChecked(), false);
    mouseClick(switches[1]);
    mouseClick(switches[1]);
    EXPECT_EQ(scene.puts, (std::vector<std::pair<int, int>>{{0x07, 0x04}, {0x05, 0x04}}));
    EXPECT_EQ(switches[1]->isChecked(), false);
}

TEST(Keystroke, TheKeyListEndsWithACurrentKeyTheDeviceLacksAndPicksPutTheKey) {
    KeystrokeScene scene(keystrokeKeysLayout(false), 0x00, 0x28);
    EXPECT_TRUE(scene.editor->modifierSwitches().empty());
    QComboBox* picker = scene.editor->keyPicker();
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->currentIndex(), 3);
    EXPECT_EQ(picker->itemText(3), cobaltine::tr("key.return"));
    EXPECT_EQ(picker->itemText(0), "A");
    EXPECT_EQ(picker->accessibleName(), cobaltine::tr("action.key.picker"));
    picker->activated(1);
    EXPECT_EQ(scene.puts, (std::vector<std::pair<int, int>>{{0x00, 0x0E}}));
}

TEST(Keystroke, ACapturePutsTheKeyPressedOrShowsARefusal) {
    KeystrokeScene scene(keystrokeKeysLayout(true), 0x00, 0x04);
    AccentToggle* capture = scene.editor->captureSwitch();
    mouseClick(capture);
    EXPECT_TRUE(scene.editor->capture().isRunning());
    EXPECT_TRUE(capture->isChecked());
    EXPECT_EQ(capture->text(), cobaltine::tr("action.key.capturing"));
    pressKey(&scene.window, Qt::Key_K, KEY_K, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_EQ(scene.puts, (std::vector<std::pair<int, int>>{{0x09, 0x0E}}));
    EXPECT_FALSE(capture->isChecked());
    EXPECT_EQ(capture->text(), cobaltine::tr("action.key.capture"));

    // A key the device cannot send ends the capture with a refusal; the next key is not captured.
    mouseClick(capture);
    pressKey(&scene.window, Qt::Key_J, KEY_J);
    EXPECT_FALSE(scene.editor->capture().isRunning());
    EXPECT_TRUE(scene.editor->refusal()->isVisibleTo(&scene.window));
    pressKey(&scene.window, Qt::Key_A, KEY_A);
    EXPECT_EQ(scene.puts.size(), 1U);

    // Escape ends a capture without a change; a new capture clears the refusal.
    mouseClick(capture);
    EXPECT_FALSE(scene.editor->refusal()->isVisibleTo(&scene.window));
    pressKey(&scene.window, Qt::Key_Escape, KEY_ESC);
    EXPECT_FALSE(scene.editor->capture().isRunning());
    EXPECT_EQ(scene.puts.size(), 1U);
    EXPECT_FALSE(scene.editor->refusal()->isVisibleTo(&scene.window));
}

TEST(Keystroke, LeavingTheScreenEndsTheCapture) {
    KeystrokeScene scene(keystrokeKeysLayout(true), 0x00, 0x04);
    mouseClick(scene.editor->captureSwitch());
    ASSERT_TRUE(scene.editor->capture().isRunning());
    scene.editor->hide();
    EXPECT_FALSE(scene.editor->capture().isRunning());
}

}  // namespace
}  // namespace cobaltine
