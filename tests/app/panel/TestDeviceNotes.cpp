// Device notes and notices: the note keys by connection, the section filter, the rows of a
// pending or unreadable journal, the confirmations of setting it aside and restoring, and the
// room of their buttons' texts.
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"
#include "app/localization/Language.h"
#include "app/localization/LanguageCode.h"
#include "app/panel/DeviceNoteText.h"
#include "app/panel/NoteRows.h"
#include "app/panel/Notice.h"
#include "app/panel/SectionNotes.h"
#include "tests/app/kit/DifferingColumns.h"

namespace cobaltine {
namespace {

// Checks the path from a device note to what the user reads and can do about it. Notes become text
// keys, are filtered by section and turned into rows with buttons; a button's click leads to a
// store action, for setting a journal aside and restoring after a confirmation dialog. The widget
// tests hand in callbacks that read local variables, so a test can change the selection or the
// permissions while a dialog is open and check that the answer is judged by the new state. The
// last test measures the drawn button texts in the offered languages.
TEST(DeviceNoteText, KeysWithAndWithoutConnection) {
    struct Case {
        DeviceNote note;
        std::optional<Connection> connection;
        std::string_view key;
    };
    // Just the limited note follows the current connection. The battery note names bluetooth even
    // when the device is wired, and the elsewhere notes name the connection that holds the
    // journal, so the wired one keeps its key on a wireless device.
    const Case cases[] = {
        {DeviceNote::limitedByConnection, std::nullopt, "connection.limited"},
        {DeviceNote::limitedByConnection, Connection::wired, "connection.limited.wired"},
        {DeviceNote::limitedByConnection, Connection::wireless, "connection.limited.wireless"},
        {DeviceNote::limitedByConnection, Connection::bluetooth, "connection.limited.bluetooth"},
        {DeviceNote::batteryOnlyByConnection, Connection::wired,
         "connection.batteryOnly.bluetooth"},
        {DeviceNote::batteryOnlyByConnection, std::nullopt, "connection.batteryOnly.bluetooth"},
        {DeviceNote::journalPending, Connection::wired, "journal.pending"},
        {DeviceNote::journalUnreadable, std::nullopt, "journal.unreadable"},
        {DeviceNote::journalElsewhereWired, Connection::wireless, "journal.elsewhere.wired"},
        {DeviceNote::journalElsewhereWireless, Connection::wired, "journal.elsewhere.wireless"},
        {DeviceNote::activationUnconfirmed, Connection::wireless, "profile.unconfirmed"},
        {DeviceNote::unresponsive, std::nullopt, "device.unresponsive"},
        {DeviceNote::asleep, Connection::bluetooth, "device.asleep"},
        {DeviceNote::sharedOriginal, std::nullopt, "originals.shared"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.note, c.connection), c.key) << toText(c.note);
    }
}

TEST(DeviceNoteText, ShownDropsSharedOriginalAndKeepsActivationOnlyForInputs) {
    const std::vector<DeviceNote> notes{DeviceNote::sharedOriginal, DeviceNote::asleep,
                                        DeviceNote::activationUnconfirmed,
                                        DeviceNote::journalPending, DeviceNote::asleep};
    for (const DeviceSection section : allCases<DeviceSection>()) {
        // The order and the repeated asleep note are kept: the inputs section gets four notes, the
        // other sections three. Filtering must neither sort nor merge.
        std::vector<DeviceNote> expected{DeviceNote::asleep};
        if (section == DeviceSection::inputs) expected.push_back(DeviceNote::activationUnconfirmed);
        expected.push_back(DeviceNote::journalPending);
        expected.push_back(DeviceNote::asleep);
        EXPECT_EQ(shown(notes, section), expected) << toText(section);
    }
}

NotesContext selectedWired(bool canSetAside, std::optional<std::string> failure = {}) {
    NotesContext context;
    context.selected = "hid.1";
    context.connection = Connection::wired;
    // Recovery is allowed in this context whatever the caller passes; the tests vary the
    // permission to set aside and the stored failure.
    context.exits.canRecover = true;
    context.exits.canSetAside = canSetAside;
    context.failureKey = std::move(failure);
    return context;
}

// The exits allow setting aside, but no device is selected.
NotesContext unselectedWithSetAside() {
    NotesContext context;
    context.exits.canSetAside = true;
    return context;
}

TEST(NoteRows, JournalRows) {
    struct Case {
        const char* name;
        DeviceNote note;
        NotesContext context;
        NoteRow row;
    };
    // After the key, a row holds three flags, for red text, the recover button and the set-aside
    // button, and then the key of a further failure text. That last key appears just for a pending
    // journal that can be set aside: it is the stored failure, or journal.unrecovered when none is
    // stored.
    const Case cases[] = {
        {"pending, no set-aside: red text and recover only",
         DeviceNote::journalPending,
         selectedWired(false),
         {DeviceNote::journalPending, "journal.pending", true, true, false, std::nullopt}},
        {"pending, set-aside, no stored failure",
         DeviceNote::journalPending,
         selectedWired(true),
         {DeviceNote::journalPending, "journal.pending", true, true, true, "journal.unrecovered"}},
        {"pending, set-aside, foreign journal",
         DeviceNote::journalPending,
         selectedWired(true, "journal.foreign"),
         {DeviceNote::journalPending, "journal.pending", true, true, true, "journal.foreign"}},
        {"unreadable: never recover, never failure text",
         DeviceNote::journalUnreadable,
         selectedWired(true, "journal.foreign"),
         {DeviceNote::journalUnreadable, "journal.unreadable", true, false, true, std::nullopt}},
        {"the other connection's journal: set aside here, recovered there",
         DeviceNote::journalElsewhereWired,
         selectedWired(true),
         {DeviceNote::journalElsewhereWired, "journal.elsewhere.wired", true, false, true,
          std::nullopt}},
        {"nothing selected: no set-aside",
         DeviceNote::journalPending,
         unselectedWithSetAside(),
         {DeviceNote::journalPending, "journal.pending", true, true, false, std::nullopt}},
        {"other notes: secondary text only",
         DeviceNote::limitedByConnection,
         selectedWired(true),
         {DeviceNote::limitedByConnection, "connection.limited.wired", false, false, false,
          std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(noteRows({c.note}, c.context), std::vector<NoteRow>{c.row}) << c.name;
    }
}

TEST(NoteRows, ActionsNeedASelectedDeviceAndASetAsideStillAllowed) {
    // Recovery does not depend on the permission to set aside; with nothing selected there is no
    // action.
    EXPECT_EQ(recoverAction(selectedWired(false)), StoreAction(StoreAction::RecoverJournal{}));
    EXPECT_EQ(recoverAction(NotesContext{}), std::nullopt);
    EXPECT_EQ(setAsideAction("hid.1", selectedWired(true)),
              StoreAction(StoreAction::SetJournalAside{}));
    // Recovered while the dialog was open: the exits no longer allow it.
    EXPECT_EQ(setAsideAction("hid.1", selectedWired(false)), std::nullopt);
    // The permission is there and a device was asked about, but none is selected now, so there is
    // nothing to act on.
    EXPECT_EQ(setAsideAction("hid.1", unselectedWithSetAside()), std::nullopt);
    // Asked about another device, or with none selected then: the device now selected is not
    // the one the user answered for.
    EXPECT_EQ(setAsideAction("hid.2", selectedWired(true)), std::nullopt);
    EXPECT_EQ(setAsideAction(std::nullopt, selectedWired(true)), std::nullopt);
    // The same sizes the last test gives the notice, 12 in the compact form and 13 in the full
    // one.
    EXPECT_EQ(noteTextSize(true), 12);
    EXPECT_EQ(noteTextSize(false), 13);
}

// Clicks the destructive button of the dialog that opens next, or Cancel.
void answerNextDialog(bool confirm) {
    // Must be called before the click that opens the dialog, because that click does not return
    // until the dialog is answered. The zero timer waits in the queue and fires inside the
    // dialog's own event loop.
    QTimer::singleShot(0, [confirm] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            const auto role = box->buttonRole(button);
            // Buttons are found by role, not by text, so the helper works in any language and for
            // both the set-aside and the restore dialog.
            if ((confirm && role == QMessageBox::DestructiveRole) ||
                (!confirm && role == QMessageBox::RejectRole)) {
                button->click();
                // One click answers the dialog; going on would touch buttons of a closed dialog
                // and end in the failure below.
                return;
            }
        }
        ADD_FAILURE() << "no such button";
    });
}

TEST(SectionNotesWidget, ConfirmedSetAsideActsOnceOnTheStateReadAgain) {
    NotesContext context = selectedWired(true);
    std::vector<StoreAction> performed;
    // The context is captured by reference and handed out anew at each call, which lets the test
    // change it between the opening of the dialog and the answer.
    SectionNotes notes(
        SectionNotes::Form::compact, [&] { return context; },
        [&](const StoreAction& action) { performed.push_back(action); });
    notes.setNotes({DeviceNote::journalPending});
    const auto buttons = notes.buttons();
    ASSERT_EQ(buttons.size(), 2u);  // recover, set aside

    // Cancel comes first, so that the single action expected after the next click can only stem
    // from the confirmation.
    answerNextDialog(false);
    buttons[1]->click();
    EXPECT_TRUE(performed.empty());

    answerNextDialog(true);
    buttons[1]->click();
    EXPECT_EQ(performed, std::vector<StoreAction>{StoreAction::SetJournalAside{}});

    // The selection moved to another device while the dialog was up: its journal is not the
    // one the user answered for.
    performed.clear();
    // Queued before the answer, so the selection has already moved when the dialog is confirmed:
    // asked about hid.1, answered with hid.2 selected.
    QTimer::singleShot(0, [&] { context.selected = "hid.2"; });
    answerNextDialog(true);
    buttons[1]->click();
    EXPECT_TRUE(performed.empty());
    // Selecting the first device again leaves the withdrawn permission as the one reason for the
    // next attempt to do nothing.
    context.selected = "hid.1";

    // The journal recovered while the dialog was up: confirming does nothing.
    QTimer::singleShot(0, [&] { context.exits.canSetAside = false; });
    // Queued after the change above; the other way round the dialog would be confirmed while
    // setting aside was still allowed.
    answerNextDialog(true);
    buttons[1]->click();
    EXPECT_TRUE(performed.empty());

    // Recovering asks for no confirmation, so no answer is queued, and it still works although
    // setting aside is no longer allowed.
    buttons[0]->click();
    EXPECT_EQ(performed, std::vector<StoreAction>{StoreAction::RecoverJournal{}});
}

TEST(SectionNotesWidget, ButtonsDisabledWhileBusy) {
    NotesContext context = selectedWired(true);
    context.isBusy = true;
    // The action callback is left empty, as this test clicks nothing.
    SectionNotes notes(SectionNotes::Form::full, [&] { return context; }, {});
    notes.setNotes({DeviceNote::journalUnreadable, DeviceNote::asleep});
    const auto buttons = notes.buttons();
    // The unreadable journal cannot be recovered and the asleep note brings no button, so two
    // notes give one button.
    ASSERT_EQ(buttons.size(), 1u);  // set aside only
    EXPECT_FALSE(buttons[0]->isEnabled());
}

// A recovery, a set-aside or a restore asked for and not ended: its buttons are disabled and a
// line says it is under way, in the panel's list and on the main window's cards alike.
TEST(SectionNotesWidget, AnActionUnderWayDisablesItsButtonsAndSaysSo) {
    const QString line = cobaltine::tr("device.actionUnderWay");
    const auto says = [&](const QWidget& widget) {
        for (const QWidget* child : widget.findChildren<QWidget*>()) {
            const auto* label = dynamic_cast<const KitLabel*>(child);
            // The widgets are not shown in this test, so isVisible would be false for their
            // labels. isVisibleTo asks whether a label would appear if the widget were shown.
            if (label && label->isVisibleTo(&widget) && label->text() == line) return true;
        }
        return false;
    };
    for (const auto form : {SectionNotes::Form::compact, SectionNotes::Form::full}) {
        NotesContext context = selectedWired(true);
        SectionNotes notes(form, [&] { return context; }, {});
        notes.setNotes({DeviceNote::journalPending});
        EXPECT_FALSE(says(notes));
        // The flag is set in the captured context, so the same note is set again for the rows to
        // take it up, and the buttons are fetched after that. isBusy is left alone: the action
        // under way has to disable them by itself.
        context.isJournalUnderWay = true;
        notes.setNotes({DeviceNote::journalPending});
        const auto buttons = notes.buttons();
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_FALSE(buttons[0]->isEnabled());
        EXPECT_FALSE(buttons[1]->isEnabled());
        EXPECT_TRUE(says(notes));
    }
    Notice notice(13, {}, [] { return std::optional<std::string>("hid.1"); });
    // isBusy is not named here, so the disabled button and the line must come from isRestoring.
    notice.setContext({.notice = "change.damaged", .canRestore = true, .isRestoring = true});
    ASSERT_NE(notice.restoreButton(), nullptr);
    EXPECT_FALSE(notice.restoreButton()->isEnabled());
    EXPECT_TRUE(says(notice));
}

TEST(NoticeWidget, RestoreConfirmedGivesOneRestore) {
    std::vector<StoreAction> performed;
    Notice notice(
        13, [&](const StoreAction& action) { performed.push_back(action); },
        [] { return std::optional<std::string>("hid.1"); });
    // The three contexts that follow tell text and button apart: a text alone shows the notice
    // without a button, neither hides it, and a permitted restore alone shows it with a button.
    notice.setContext({.notice = "change.damaged", .canRestore = false, .isBusy = false});
    EXPECT_EQ(notice.restoreButton(), nullptr);
    EXPECT_FALSE(notice.isHidden());

    notice.setContext({.notice = std::nullopt, .canRestore = false, .isBusy = false});
    EXPECT_TRUE(notice.isHidden());

    notice.setContext({.notice = std::nullopt, .canRestore = true, .isBusy = false});
    // The button is fetched again after a new context, since it exists only while a restore is
    // permitted.
    ASSERT_NE(notice.restoreButton(), nullptr);
    answerNextDialog(false);
    notice.restoreButton()->click();
    EXPECT_TRUE(performed.empty());
    answerNextDialog(true);
    notice.restoreButton()->click();
    EXPECT_EQ(performed, std::vector<StoreAction>{StoreAction::RestoreOriginal{}});

    notice.setContext({.notice = std::nullopt, .canRestore = true, .isBusy = true});
    EXPECT_FALSE(notice.restoreButton()->isEnabled());
}

// The restore goes to whichever device is selected when it is performed: confirmed after the
// selection moved, it restores nothing.
TEST(NoticeWidget, ARestoreGoesOnlyToTheDeviceItWasConfirmedFor) {
    struct Case {
        const char* name;
        std::optional<std::string> atOpening;
        std::optional<std::string> atAnswer;
        bool restores;
    };
    // The restore is performed only if the device selected at the answer is the one selected when
    // the dialog opened; an empty selection counts as a different one.
    const Case cases[] = {
        {"the same device", "hid.1", "hid.1", true},
        {"the device left and another was selected", "hid.1", "hid.2", false},
        {"the device left and none is selected", "hid.1", std::nullopt, false},
    };
    for (const Case& c : cases) {
        std::vector<StoreAction> performed;
        std::optional<std::string> selected = c.atOpening;
        Notice notice(
            13, [&](const StoreAction& action) { performed.push_back(action); },
            [&] { return selected; });
        notice.setContext({.notice = "change.damaged", .canRestore = true, .isBusy = false});
        // Queued ahead of the answer, so the dialog opens with the first selection and is
        // confirmed with the second.
        QTimer::singleShot(0, [&] { selected = c.atAnswer; });
        answerNextDialog(true);
        notice.restoreButton()->click();
        EXPECT_EQ(performed.size(), c.restores ? 1U : 0U) << c.name;
        // A dialog left open would be the active modal widget in the next case, and its answer
        // would go to the wrong one.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
    }
}

// A redraw may delete the notice, and with it the dialog's parent, while the dialog is open: the
// dialog closes and nothing is restored.
TEST(NoticeWidget, ANoticeDeletedWhileItsDialogIsOpenRestoresNothing) {
    std::vector<StoreAction> performed;
    // Made with new and without a parent, because deleteLater is what destroys it.
    auto* notice = new Notice(
        13, [&](const StoreAction& action) { performed.push_back(action); },
        [] { return std::optional<std::string>("hid.1"); });
    notice->setContext({.notice = std::nullopt, .canRestore = true, .isBusy = false});
    // The deletion runs in the dialog's event loop. No answer is queued: the dialog has to close
    // because its parent goes away, or the click below would not return.
    QTimer::singleShot(0, [notice] { notice->deleteLater(); });
    notice->restoreButton()->click();
    // The notice is gone by now, so only the test's own list and the application are looked at.
    EXPECT_TRUE(performed.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The columns of a push button of `size` in the button's font and style where its text is drawn:
// where it differs from the same button without a text.
std::optional<std::pair<int, int>> noteTextColumns(const QPushButton& shown) {
    // Draws a separate copy of the button, once with the text and once without. Style, font and
    // size are the same in both, so the pixels that differ belong to the text.
    const auto drawn = [&](const QString& text) {
        QPushButton button(text);
        button.setStyle(shown.style());
        button.setFont(shown.font());
        // Without a fixed size the empty button could come out narrower, and the two images would
        // not line up.
        button.setFixedSize(shown.size());
        return button.grab().toImage();
    };
    return testing::differingColumns(drawn(shown.text()), drawn(QString()));
}

// The buttons of a pending journal (recover, set aside) and of a notice (restore), as the notes
// and the notice lay them out in the panel and in the main window: in every language the text
// keeps room to either edge. "Beiseitelegen" filled its button edge to edge.
TEST(NoteButtons, TheirTextsKeepRoomToTheEdgesInEveryLanguage) {
    // The least number of free pixel columns on either side of the text.
    constexpr int room = 8;
    for (const auto& language : offeredLanguages) {
        // A new folder for each language keeps the settings of one round out of the next.
        QTemporaryDir folder;
        Defaults defaults(folder.path().toStdString());
        // The interface language varies while the system locale stays English, so the texts are
        // what changes between rounds.
        Language shownLanguage(defaults, {.uiLanguages = {QString::fromUtf8(language.code)},
                                          .systemLocale = QLocale(QLocale::English)});
        // Set before the widgets are built, so that they take their texts from this language. The
        // object lives for one round of the loop, so the previous language is put back before it
        // goes out of scope.
        Language* previous = Language::setShared(&shownLanguage);
        for (const auto form : {SectionNotes::Form::compact, SectionNotes::Form::full}) {
            // Declared before the surface and so destroyed after it: the notes hold a callback
            // that refers to this context.
            NotesContext context = selectedWired(true, "journal.unrecovered");
            QWidget surface;
            surface.setFixedWidth(form == SectionNotes::Form::compact ? 340 : 600);
            auto* column = new QVBoxLayout(&surface);
            auto* notes = new SectionNotes(form, [&] { return context; }, {});
            notes->setNotes({DeviceNote::journalPending});
            // Adding a widget to the layout makes it a child of the surface, which deletes it at
            // the end of the round.
            column->addWidget(notes);
            auto* notice = new Notice(form == SectionNotes::Form::compact ? 12 : 13, {}, {});
            notice->setContext({.notice = "change.damaged", .canRestore = true, .isBusy = false});
            column->addWidget(notice);
            surface.show();
            // Lets the layout run, so that the buttons have their final widths before they are
            // measured.
            QCoreApplication::processEvents();
            std::vector<QPushButton*> buttons = notes->buttons();
            ASSERT_EQ(buttons.size(), 2U);
            buttons.push_back(notice->restoreButton());
            for (const QPushButton* button : buttons) {
                SCOPED_TRACE(std::string(language.code) + " \"" + button->text().toStdString() +
                             "\"");
                const auto text = noteTextColumns(*button);
                // No differing column would mean that no text was drawn, and there would be
                // nothing to measure.
                ASSERT_TRUE(text.has_value());
                EXPECT_GE(text->first, room) << button->width() << " wide";
                // Columns count from 0, so the last one is the width less 1. In a button 100 wide,
                // a text from column 8 to column 91 leaves 8 on the left and 100 - 1 - 91 = 8 on
                // the right, which just passes.
                EXPECT_GE(button->width() - 1 - text->second, room) << button->width() << " wide";
            }
        }
        Language::setShared(previous);
    }
}

}  // namespace
}  // namespace cobaltine
