// The software page: its rows and summaries, choosing, and recording shortcuts and macros over a
// remapper on a fake tap; the widget's permission notice.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QPushButton>

#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"
#include "app/window/SoftwareView.h"
#include "tests/app/editor/KeyPress.h"
#include "tests/app/shell/Remapping.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Kind = SoftwareViewModel::Kind;

namespace {

// The members are built in declaration order, and that order matters: `r` makes the remapper, and
// the model is then built on it. The model's picker captures `this`, so a page must stay where it
// was constructed.
struct SoftwarePage {
    // Returns a copy, or nullopt when the remapper holds no entry for the button, so a test can
    // tell an absent action from a stored one.
    std::optional<SoftwareAction> action(int button) const {
        const auto& actions = r.remapper->actions();
        const auto found = actions.find(button);
        return found == actions.end() ? std::nullopt : std::optional(found->second);
    }
    // The first row belongs to button 2, so button 4 is read at index 2. `at()` throws for a
    // button outside the rows instead of reading past them.
    SoftwareViewModel::Row row(int button) const { return model.rows().at(button - 2); }

    Remapping r;
    SoftwareRemapper& remapper = r.make();
    std::optional<std::string> picked;
    // The picker reads `picked` at the moment it is called, so a test can set it after the page is
    // built. While it is empty, the pick counts as cancelled.
    SoftwareViewModel model{remapper, [this] { return picked; }};
};

const SoftwareAction pageShowDesktop{SoftwareAction::ShowDesktop{}};

KeyStroke pageKey(std::uint16_t code, const std::string& label = "K") {
    return {code, 0, label};
}

}  // namespace

// A shortcut recording ends with the first key it gets, whether that key is stored or not. The
// action put into the remapper beforehand shows whether a key replaced it.
TEST(SoftwareViewModel, ShortcutRecordingTakesOneKeyAndEscapeOrARefusedKeyKeepsTheAction) {
    SoftwarePage page;
    page.r.remapper->set(4, pageShowDesktop);
    for (const std::uint16_t kept : {std::uint16_t(KEY_ESC), std::uint16_t(KEY_POWER)}) {
        page.model.choose(Kind::shortcut, 4);
        EXPECT_EQ(page.row(4).summary.textKey, "software.recording");
        // Both keys are reported as taken although neither is stored: they end the recording and
        // do not travel on to other handlers.
        EXPECT_TRUE(page.model.keyDown(pageKey(kept)));
        EXPECT_FALSE(page.model.recording());
        EXPECT_EQ(page.action(4), pageShowDesktop) << kept;
    }
    page.model.choose(Kind::shortcut, 4);
    // The flags and the label are stored just as they arrive with the key, and the label then
    // becomes the row's summary text.
    EXPECT_TRUE(page.model.keyDown({KEY_A, 0x120000, "⇧⌘A"}));
    EXPECT_EQ(page.action(4), (SoftwareAction{SoftwareAction::Shortcut{KEY_A, 0x120000, "⇧⌘A"}}));
    EXPECT_EQ(page.row(4).summary,
              (SoftwareViewModel::Summary{"⇧⌘A", "", SoftwareViewModel::Summary::Control::change}));
    EXPECT_FALSE(page.model.keyDown(pageKey(KEY_B)));  // no recording: not taken
}

// Unlike a shortcut, a macro goes on over many keys. It is saved when it is full or when it is
// left with strokes in it.
TEST(SoftwareViewModel, MacroRecordingEndsAtSixtyFourStrokesOrWhenLeftAndKeepsARefusedOne) {
    SoftwarePage page;
    page.model.choose(Kind::macro, 3);
    EXPECT_EQ(page.row(3).summary.textKey, "software.macro.recording");
    // Offers 65 strokes, one more than a macro holds. Every third is KEY_A and the others are the
    // next code, KEY_S, so the codes agree with their labels.
    for (int i = 0; i < 65; ++i)
        page.model.keyDown(pageKey(KEY_A + (i % 3 == 0 ? 0 : 1), i % 3 == 0 ? "A" : "S"));
    // Read without a call to `stopRecording()`: the recording has saved itself on reaching 64
    // strokes, and the 65th is not among them.
    const auto recorded = page.action(3);
    ASSERT_TRUE(recorded && std::holds_alternative<SoftwareAction::Macro>(recorded->value));
    EXPECT_EQ(std::get<SoftwareAction::Macro>(recorded->value).strokes.size(), 64u);

    // Left after three keys, Escape among them: saved; left after none: unchanged.
    page.model.choose(Kind::macro, 5);
    // Escape is an ordinary stroke here, whereas in a shortcut recording it cancels. That is why
    // three strokes are counted below.
    for (const auto code : {KEY_X, KEY_ESC, KEY_Y})
        page.model.keyDown(pageKey(code, "k"));
    EXPECT_EQ(page.row(5).summary.text, "k k k");
    page.model.stopRecording();
    EXPECT_EQ(std::get<SoftwareAction::Macro>(page.action(5)->value).strokes.size(), 3u);
    page.model.choose(Kind::macro, 5);
    page.model.stopRecording();
    EXPECT_EQ(std::get<SoftwareAction::Macro>(page.action(5)->value).strokes.size(), 3u);

    // A key outside the accepted set: the previous macro stays.
    page.model.choose(Kind::macro, 5);
    // The refused key is the only one pressed, so a macro of one stroke or of none would show up
    // in the count. The three earlier strokes must still be there.
    page.model.keyDown(pageKey(KEY_POWER));
    page.model.stopRecording();
    EXPECT_EQ(std::get<SoftwareAction::Macro>(page.action(5)->value).strokes.size(), 3u);
}

TEST(SoftwareViewModel, ChoosingSavesTheMacroBeingRecordedFirst) {
    SoftwarePage page;
    page.model.choose(Kind::macro, 3);
    page.model.keyDown(pageKey(KEY_Q, "Q"));
    // Choosing for button 5 while button 3 records must not lose the Q already pressed, so the
    // macro is stored without a `stopRecording()` from the caller.
    page.model.choose(Kind::missionControl, 5);
    EXPECT_EQ(page.action(3), (SoftwareAction{SoftwareAction::Macro{{pageKey(KEY_Q, "Q")}}}));
    EXPECT_EQ(page.action(5), (SoftwareAction{SoftwareAction::MissionControl{}}));
    EXPECT_EQ(page.row(5).kind, Kind::missionControl);
    // Choosing `none` removes the button's entry from the remapper, so the lookup finds nothing.
    page.model.choose(Kind::none, 5);
    EXPECT_FALSE(page.action(5));
}

TEST(SoftwareViewModel, AnApplicationIsPickedAndShownByItsName) {
    SoftwarePage page;
    page.model.choose(Kind::application, 6);  // cancelled
    EXPECT_FALSE(page.action(6));
    // The pick is a whole path, while the row is expected to show just the application's name.
    page.picked = page.r.application("editor").string();
    page.model.choose(Kind::application, 6);
    EXPECT_EQ(page.row(6).kind, Kind::application);
    EXPECT_EQ(page.row(6).summary.text, "editor");
    EXPECT_EQ(page.row(6).summary.control, SoftwareViewModel::Summary::Control::change);
}

// Six rows stand for buttons 2 to 7. The last one has a general name completed by a number one
// above its button: button 7 is shown as 8.
TEST(SoftwareViewModel, RowsNameTheButtonsTwoToSeven) {
    SoftwarePage page;
    const auto rows = page.model.rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.front().nameKey, "software.middle");
    EXPECT_EQ(rows.back().button, 7);
    EXPECT_EQ(rows.back().nameKey, "software.button");
    EXPECT_EQ(rows.back().nameNumber, 8);
    EXPECT_EQ(rows.back().kind, Kind::none);
}

TEST(SoftwareView, ShowsTheAccessNoticeOnlyWhileBlocked) {
    Remapping r;
    r.defaults.setBoolean("software.enabled", true);
    // Access is refused before `make()`, so the remapper meets the block from its start.
    r.tap->access = false;
    auto& remapper = r.make();
    // Counts by the translated text, since the view may hold other push buttons that have nothing
    // to do with the notice.
    const auto openButtons = [](const QWidget& view) {
        int count = 0;
        for (const auto* button : view.findChildren<QPushButton*>())
            if (button->text() == cobaltine::tr("permission.open")) ++count;
        return count;
    };
    SoftwareView view(remapper);
    EXPECT_EQ(openButtons(view), 1);

    // Shown after access was granted: the recheck starts the tap and the notice goes.
    r.tap->access = true;
    view.show();
    EXPECT_FALSE(remapper.needsPermission());
    view.render();
    // Qt deletes a widget passed to `deleteLater()` when its DeferredDelete event is delivered. No
    // event loop runs here, so the event is sent by hand; a replaced notice would otherwise still
    // be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openButtons(view), 0);
}

// Keys are sent to the window, not to the view, so the recording has to catch them before the
// window's own handling. `window.keys` lists what got through.
TEST(SoftwareView, ARecordedShortcutIsTakenBeforeTheFocusedControl) {
    Remapping r;
    auto& remapper = r.make();
    KeyRecordingWindow window;
    SoftwareView view(remapper);
    view.choose(Kind::shortcut, 4);
    pressKey(&window, Qt::Key_Shift, KEY_LEFTSHIFT, Qt::ShiftModifier);  // a modifier alone
    pressKey(&window, Qt::Key_A, KEY_A, Qt::ShiftModifier | Qt::ControlModifier);
    const auto& actions = remapper.actions();
    ASSERT_TRUE(actions.contains(4));
    const auto& shortcut = std::get<SoftwareAction::Shortcut>(actions.at(4).value);
    EXPECT_EQ(shortcut.keyCode, KEY_A);
    // Qt's modifiers arrive translated into the stroke's own flags, here Shift and Control
    // together.
    EXPECT_EQ(shortcut.flags, KeyStroke::shiftFlag | KeyStroke::controlFlag);
    // The recording is over: the next key is the window's again.
    pressKey(&window, Qt::Key_B, KEY_B);
    // Shift alone neither ends the recording nor is swallowed, so the window sees it. A is missing
    // because the recording took it.
    EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_Shift, Qt::Key_B}));
}

// A macro too long for its row is cut at its head while it records: its newest strokes stay in
// view, and the whole of it is the tooltip.
TEST(SoftwareView, AMacroBeingRecordedIsCutAtItsHead) {
    Remapping r;
    auto& remapper = r.make();
    KeyRecordingWindow window;
    SoftwareView view(remapper);
    // A fixed size makes the row too narrow for the long macro typed below.
    view.resize(640, 600);
    view.show();
    view.choose(Kind::macro, 3);
    const std::pair<int, std::uint16_t> keys[] = {
        {Qt::Key_Q, KEY_Q}, {Qt::Key_W, KEY_W}, {Qt::Key_E, KEY_E}, {Qt::Key_R, KEY_R}};
    // Twelve rounds of four keys and the final Z make 49 strokes. That is below the limit of 64,
    // so the macro is still recording when its label is examined.
    for (int round = 0; round < 12; ++round)
        for (const auto& [key, code] : keys)
            pressKey(&window, key, code);
    pressKey(&window, Qt::Key_Z, KEY_Z);
    // Handling one batch of events can post more, such as layout requests or deletions, so several
    // turns let the view settle before it is searched.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The summary is recognised by its length: a visible label of more than 40 characters.
    const KitLabel* summary = nullptr;
    // The kit's widgets have no meta-object of their own: told apart by their type.
    for (const QWidget* child : view.findChildren<QWidget*>())
        if (const auto* label = dynamic_cast<const KitLabel*>(child);
            label && label->isVisible() && label->text().size() > 40)
            summary = label;
    ASSERT_NE(summary, nullptr);
    const QString whole = summary->text();
    const QString shown = summary->shownText();
    EXPECT_FALSE(summary->isWhole());
    // U+2026 is the ellipsis. Without that first character, the shown text must be an exact ending
    // of the whole, which proves that the cut is at the head.
    EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(whole.endsWith(shown.mid(1))) << shown.toStdString();
    EXPECT_EQ(summary->wholeTextTip(), whole);
}
