// The general page over real preferences, remapper, language and update checker (its transfer
// scripted, on the manual executor): the option lists, the status line and the check button,
// the confirmation tied to `isConfirming`, the download, and the first card's controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <filesystem>
#include <fstream>

#include "app/kit/KitLabel.h"
#include "app/kit/SegmentButton.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/Tr.h"
#include "app/shell/AppDelegate.h"
#include "app/window/GeneralView.h"
#include "app/window/MainView.h"
#include "runtime/Signal.h"
#include "tests/app/shell/Remapping.h"
#include "tests/app_updates/SignedFeeds.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using GeneralState = UpdateStatus::State;
using Tone = GeneralViewModel::StatusText::Tone;

// The common start of the addresses in these tests. The feed, the fallback download and the
// package named in the offered feed all lie under it.
constexpr const char* generalDirectory = "https://example.test/cobaltine/";

// Declared ahead because the two depend on each other: the page's `transfer` service calls the
// function, and the function's body needs the complete page.
struct GeneralPage;
Task<Updates::Fetched> generalTransfer(GeneralPage* page, std::string address);

// Everything a `GeneralView` needs, built from real objects over a temporary folder. Declaration
// order matters: `updates` is initialised from the executor, the defaults, the key and
// `packageRelease`, so these must stay above it. Its services capture `this`, so a page has to
// stay where it was constructed.
struct GeneralPage {
    Remapping r;
    SoftwareRemapper& remapper = r.make();
    Defaults& defaults = r.defaults;
    ManualExecutor& executor = r.executor;
    std::filesystem::path root = r.folder.root();
    std::filesystem::path autostart = root / "config" / "autostart";
    std::unique_ptr<Preferences> preferences;
    // Handed to the view through `services`, but not installed as the shared language here. A test
    // that needs `tr` to speak another language installs one itself.
    Language language{defaults, {.uiLanguages = {"en"}, .systemLocale = QLocale(QLocale::English)}};
    SigningKey key;
    // Wakes a transfer that is waiting because of `isHeld`. Clear the flag first and notify
    // afterwards, since the transfer looks at the flag again when it wakes.
    Signal release{executor};
    bool isHeld = false;
    // The addresses asked for, in order. An empty list proves that no check was started.
    std::vector<std::string> requests;
    std::optional<Bytes> answer;  // of the feed; none: the check fails
    std::filesystem::path downloads = root / "Downloads";
    // The files handed over for opening, recorded here instead of being opened.
    std::vector<std::filesystem::path> opened;
    // The system release the program is built for; none for a build outside a package.
    std::string packageRelease;
    // The running program is version 1.4.1, build 56, and the clock stands still, so the outcome
    // depends only on what the test offers. `publicKeyText` comes from the same key that signs the
    // feed and the package in `offer`.
    Updates updates{Updates::Services{
        .executor = executor,
        .defaults = defaults,
        .settings = {.feedAddress = std::string(generalDirectory) + "appcast.xml",
                     .downloadAddress = std::string(generalDirectory) + "Cobaltine.deb",
                     .updateKey = key.publicKeyText(),
                     .release = packageRelease},
        .running = RunningVersion{"1.4.1", "56", {6, 1, 0}},
        .transfer = [this](std::string address,
                           std::int64_t) { return generalTransfer(this, std::move(address)); },
        .isMetered = [] { return false; },
        .now = [] { return Updates::WallTime(std::chrono::seconds(1'800'000'000)); },
        .downloads = [this] { return downloads; },
        .open = [this](const std::filesystem::path& file) { opened.push_back(file); },
    }};

    // The default stands for a packaged program; an empty string stands for one built outside a
    // package. `packageRelease` is set before `updates` reads it because it is declared earlier.
    // The folder and the preferences are made in the body, before any view asks for them.
    explicit GeneralPage(std::string release = "debian13") : packageRelease(std::move(release)) {
        std::filesystem::create_directories(downloads);
        makePreferences();
    }
    // Builds the preferences anew from the present defaults and autostart path. A test that
    // changes either of these behind their back calls it again before creating the next view.
    void makePreferences() {
        preferences = std::make_unique<Preferences>(
            defaults, AutostartEntry(autostart, "/bin/true"), nullptr);
    }
    GeneralViewModel::Services services() {
        return {.preferences = *preferences,
                .remapper = remapper,
                .updates = updates,
                .language = language,
                .executor = executor};
    }
    // A signed feed offering a newer release whose package is `package`.
    void offer(const std::string& package) {
        // The length and the signature are computed from `package`, so the offer matches the bytes
        // served later. For "package bytes" the length is 13.
        const std::string enclosure = "<enclosure url=\"" + std::string(generalDirectory) +
                                      "Cobaltine-1.4.2-57-debian13.deb\" length=\"" +
                                      std::to_string(package.size()) + "\" sparkle:edSignature=\"" +
                                      SigningKey::base64(key.sign(package)) + "\"/>";
        // The feed is signed as a whole, in addition to the package signature inside it. Build 57
        // is one above the running 56, which makes the release count as newer.
        answer = bytesOf(key.signedFeed(feedDocument(feedItem("57", "1.4.2", enclosure))));
        packageBytes = bytesOf(package);
    }
    // Lets queued renders and tasks run.
    void settle() {
        // Qt events can queue executor work and executor work can post Qt events, so the two are
        // run in turn. A single round could stop between a click and the render that follows from
        // it.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            executor.runUntilIdle();
        }
    }
    // What a request for a `.deb` gets. It is read only when a transfer runs, so it may be
    // declared after `updates`.
    std::optional<Bytes> packageBytes;
};

// The scripted transfer. The address is taken by value because the coroutine may be suspended
// while its caller goes on. The body is chosen after the wait, so an answer set during a held
// transfer still counts.
Task<Updates::Fetched> generalTransfer(GeneralPage* page, std::string address) {
    // Recorded before the wait, so a held request is already counted.
    page->requests.push_back(address);
    // A loop and not a single test: a wake-up while the page is still held goes back to waiting.
    while (page->isHeld)
        (void)co_await page->release.wait({});
    // The ending of the address decides: `.deb` gets the package and anything else the feed. If
    // that one is not set, the transfer ends with an error text, which is how a test makes a check
    // fail.
    const std::optional<Bytes>& body =
        address.ends_with(".deb") ? page->packageBytes : page->answer;
    if (body) co_return *body;
    co_return std::unexpected(std::string("HTTP status 404"));
}

// The position of the marked segment; -1 for none.
int generalSelected(const SegmentStrip& strip) {
    for (int i = 0; i < strip.count(); ++i)
        if (strip.segment(i)->isSelected()) return i;
    return -1;
}

}  // namespace

TEST(GeneralViewModel, OptionsInTheirOrderWithTheirTexts) {
    using Option = GeneralViewModel::Option<int>;
    // The positions matter to the view tests, which compare the marked segment by index. Position
    // 5 is 30 and not 25, so an index cannot be worked out by dividing the percentage by five.
    const auto thresholds = GeneralViewModel::thresholdOptions();
    ASSERT_EQ(thresholds.size(), 8u);
    EXPECT_EQ(thresholds[0], (Option{0, {"settings.threshold.off", {}}}));
    EXPECT_EQ(thresholds[1], (Option{5, {"unit.percent", 5}}));
    EXPECT_EQ(thresholds[5], (Option{30, {"unit.percent", 30}}));
    EXPECT_EQ(thresholds[7], (Option{50, {"unit.percent", 50}}));

    const auto appearances = GeneralViewModel::appearanceOptions();
    ASSERT_EQ(appearances.size(), 3u);
    EXPECT_EQ(appearances[0].text.key, "settings.appearance.system");
    EXPECT_EQ(appearances[2].value, Preferences::Appearance::dark);
    EXPECT_EQ(appearances[2].text.key, "settings.appearance.dark");

    // The first entry has no code and a text key to translate. The languages are the reverse: a
    // code and a fixed name in their own language, so readers can find theirs whatever the program
    // currently speaks.
    const auto languages = GeneralViewModel::languageOptions();
    ASSERT_EQ(languages.size(), 8u);
    EXPECT_EQ(languages[0], (GeneralViewModel::LanguageOption{{}, "settings.language.system", {}}));
    EXPECT_EQ(languages[1], (GeneralViewModel::LanguageOption{"es", {}, "Español"}));
    EXPECT_EQ(languages[7], (GeneralViewModel::LanguageOption{"zh-Hans", {}, "简体中文"}));
}

TEST(GeneralViewModel, EachStatusHasItsTextColourAndCheckButton) {
    using Text = GeneralViewModel::StatusText;
    // Each row gives a status, its expected text and whether a new check may start. The button is
    // refused only in the rows with work under way, `checking` and `downloading`; after a failure
    // it must be usable again. The idle row has no text at all, and `available` is the one row
    // whose text sets the last flag.
    const struct {
        UpdateStatus status;
        std::optional<Text> text;
        bool canCheck;
    } rows[] = {
        {UpdateStatus::of(GeneralState::idle), std::nullopt, true},
        {UpdateStatus::of(GeneralState::checking), Text{"updates.checking"}, false},
        {UpdateStatus::of(GeneralState::upToDate), Text{"updates.upToDate"}, true},
        {UpdateStatus::of(GeneralState::failed), Text{"updates.failed", {}, Tone::red}, true},
        {UpdateStatus::available("1.5"), Text{"updates.available", "1.5", Tone::primary, true},
         true},
        {UpdateStatus::of(GeneralState::downloading), Text{"updates.downloading"}, false},
        {UpdateStatus::of(GeneralState::downloaded), Text{"updates.downloaded"}, true},
        {UpdateStatus::of(GeneralState::downloadFailed),
         Text{"updates.downloadFailed", {}, Tone::red}, true},
    };
    for (const auto& row : rows) {
        // Adds the state's number to a failure message, since the rows share the same two checks.
        SCOPED_TRACE(static_cast<int>(row.status.state));
        EXPECT_EQ(GeneralViewModel::statusText(row.status), row.text);
        EXPECT_EQ(GeneralViewModel::canCheck(row.status), row.canCheck);
    }
}

TEST(GeneralView, ConfirmingStartsOneManualCheckAndCancellingNone) {
    GeneralPage page;
    GeneralView view(page.services());
    ASSERT_NE(view.controls().check, nullptr);
    EXPECT_EQ(view.alert(), nullptr);

    // Cancelling closes the alert and checks nothing.
    view.controls().check->click();
    page.settle();
    EXPECT_TRUE(page.updates.isConfirming());
    ASSERT_NE(view.alert(), nullptr);
    EXPECT_EQ(view.alert()->text(), cobaltine::tr("updates.warning.title"));
    // Button 1 cancels and button 0 confirms; the text of button 0 is checked before it is used
    // further down.
    view.alert()->buttons()[1]->click();
    page.settle();
    EXPECT_FALSE(page.updates.isConfirming());
    EXPECT_EQ(view.alert(), nullptr);
    EXPECT_TRUE(page.requests.empty());

    // Confirming: one manual check; the button is disabled while it runs.
    page.isHeld = true;
    // The transfer is held from here on, so the check stays under way long enough to look at the
    // disabled button and the status line.
    view.controls().check->click();
    page.settle();
    ASSERT_NE(view.alert(), nullptr);
    ASSERT_EQ(view.alert()->buttons()[0]->text(), cobaltine::tr("updates.warning.confirm"));
    view.alert()->buttons()[0]->click();
    page.settle();
    // The alert must be gone while the check is still running, not only once it has ended.
    EXPECT_EQ(view.alert(), nullptr);
    EXPECT_EQ(page.updates.status().state, GeneralState::checking);
    EXPECT_FALSE(view.controls().check->isEnabled());
    ASSERT_NE(view.controls().status, nullptr);
    EXPECT_EQ(view.controls().status->text(), cobaltine::tr("updates.checking"));
    // The flag is cleared before the signal is raised; the other way round the transfer could
    // wake, find itself still held and wait again.
    page.isHeld = false;
    page.release.notify();
    page.settle();
    // One request for the whole test: the cancelled attempt added none and the confirmed one did
    // not ask twice.
    EXPECT_EQ(page.requests.size(), 1u);
    EXPECT_EQ(page.updates.status().state, GeneralState::failed);  // no feed: a manual check fails
    EXPECT_TRUE(view.controls().check->isEnabled());
    EXPECT_EQ(view.controls().status->text(), cobaltine::tr("updates.failed"));
}

TEST(GeneralView, RaisingConfirmationFromOutsideShowsTheAlertAndClosingItClearsIt) {
    GeneralPage page;
    GeneralView view(page.services());
    // The view's own button is not involved, so the alert can only come from the view following
    // `isConfirming`.
    page.updates.setConfirming(true);  // the tray menu's check command
    page.settle();
    ASSERT_NE(view.alert(), nullptr);
    EXPECT_TRUE(view.alert()->isVisible());
    view.alert()->reject();  // Escape or the window's close
    page.settle();
    // Closing has to clear the flag as well. If it stayed set, the model would still ask for an
    // alert the user has dismissed.
    EXPECT_FALSE(page.updates.isConfirming());
    EXPECT_EQ(view.alert(), nullptr);
    EXPECT_TRUE(page.requests.empty());

    // Cleared from outside: the alert goes.
    page.updates.setConfirming(true);
    page.settle();
    ASSERT_NE(view.alert(), nullptr);
    // The opposite direction: here the flag changes first and the view has to remove its alert.
    page.updates.setConfirming(false);
    page.settle();
    EXPECT_EQ(view.alert(), nullptr);
    EXPECT_TRUE(page.requests.empty());
}

TEST(GeneralView, TheDownloadButtonOfAnAvailableReleaseDownloadsIt) {
    GeneralPage page;
    page.offer("package bytes");
    GeneralView view(page.services());
    // No release is known yet, so there is nothing to download and no button.
    EXPECT_EQ(view.controls().download, nullptr);
    // The check is started directly, without the confirmation, because this test is about what
    // follows it.
    spawn(page.executor, page.updates.check(true));
    page.settle();
    ASSERT_EQ(page.updates.status(), UpdateStatus::available("1.4.2"));
    ASSERT_NE(view.controls().download, nullptr);
    EXPECT_EQ(view.controls().status->text(), cobaltine::tr("updates.available", QString("1.4.2")));
    view.controls().download->click();
    page.settle();
    // Request 0 fetched the feed and request 1 the package. The second address is the one in the
    // feed's enclosure, not the `Cobaltine.deb` given as `downloadAddress`.
    ASSERT_EQ(page.requests.size(), 2u);
    EXPECT_EQ(page.requests[1], std::string(generalDirectory) + "Cobaltine-1.4.2-57-debian13.deb");
    EXPECT_EQ(page.updates.status().state, GeneralState::downloaded);
    // The finished download is handed on for opening exactly once.
    EXPECT_EQ(page.opened.size(), 1u);
}

// A program built outside a package checks nothing: in place of the check, its automatic
// checking and the check's explanation the card says that updates come with the packages, and a
// confirmation raised from outside shows nothing.
TEST(GeneralView, AProgramWithoutAReleaseSaysUpdatesComeWithThePackages) {
    // The empty release is the only difference from the page made further down.
    GeneralPage page("");
    GeneralView view(page.services());
    ASSERT_NE(view.controls().withPackages, nullptr);
    EXPECT_EQ(view.controls().withPackages->text(), cobaltine::tr("updates.withPackages"));
    EXPECT_EQ(view.controls().check, nullptr);
    EXPECT_EQ(view.controls().status, nullptr);
    EXPECT_EQ(view.controls().automatic, nullptr);
    // The tray menu can raise this flag too, so the view must ignore it here and not merely leave
    // out its button.
    page.updates.setConfirming(true);
    page.settle();
    EXPECT_EQ(view.alert(), nullptr);
    EXPECT_TRUE(page.requests.empty());

    // A packaged program shows the check and no such text.
    GeneralPage packaged;
    GeneralView checking(packaged.services());
    EXPECT_EQ(checking.controls().withPackages, nullptr);
    EXPECT_NE(checking.controls().check, nullptr);
}

TEST(GeneralView, TheFirstCardShowsWhatThePreferencesRead) {
    GeneralPage page;
    // A threshold that is not offered reads as the default; nothing is written back.
    page.defaults.setInteger(Preferences::lowBatteryThresholdKey, 7);
    // The 7 was written straight into the defaults, so the preferences are built again to read it.
    page.makePreferences();
    {
        // The block ends this view before the preferences it was built from are replaced below.
        GeneralView view(page.services());
        // Position 4 is 20, the default that stands in for the 7.
        EXPECT_EQ(generalSelected(*view.controls().threshold), 4);  // 20
        ASSERT_NE(view.controls().language, nullptr);
        EXPECT_EQ(view.controls().language->currentText(),
                  cobaltine::tr("settings.language.system"));
        EXPECT_EQ(view.controls().language->width(), 170);
        EXPECT_EQ(view.controls().language->count(), 8);
        EXPECT_EQ(view.controls().language->itemText(6), "Русский");
    }
    // Showing the default must leave the stored 7 alone; only a choice by the user may overwrite
    // it.
    EXPECT_EQ(page.defaults.integer(Preferences::lowBatteryThresholdKey), 7);

    page.defaults.setInteger(Preferences::lowBatteryThresholdKey, 0);
    page.makePreferences();
    GeneralView view(page.services());
    // Zero is a real choice, shown as "off" at position 0, and must not be mistaken for a missing
    // value that falls back to 20.
    EXPECT_EQ(generalSelected(*view.controls().threshold), 0);
    EXPECT_EQ(view.controls().threshold->segment(0)->text(),
              cobaltine::tr("settings.threshold.off"));
    EXPECT_EQ(view.controls().threshold->segment(3)->text(), cobaltine::tr("unit.percent", 15));

    // Picking writes through the preferences, the remapper and the language.
    view.model().setThreshold(40);
    // The three settings are changed through the view's model and checked after one `settle`, so
    // the controls must follow the model without being clicked.
    view.model().setSoftwareEnabled(true);
    view.model().setLanguageCode("de");
    page.settle();
    EXPECT_EQ(page.defaults.integer(Preferences::lowBatteryThresholdKey), 40);
    // Position 6 is 40, after 30 at position 5.
    EXPECT_EQ(generalSelected(*view.controls().threshold), 6);
    EXPECT_TRUE(view.controls().software->box()->isChecked());
    EXPECT_EQ(view.controls().language->currentText(), "Deutsch");
}

// The autostart folder's parent is a regular file, so writing the entry fails (ENOTDIR, which
// no mode bits decide): the switch ends off.
TEST(GeneralView, ALoginSwitchWhoseEntryCannotBeWrittenEndsOff) {
    GeneralPage page;
    std::filesystem::create_directories(page.root / "config");
    // `blocked` is a file, so no folder can be created below it.
    std::ofstream(page.root / "config" / "blocked") << "a file";
    page.autostart = page.root / "config" / "blocked" / "autostart";
    page.makePreferences();
    GeneralView view(page.services());
    view.controls().login->box()->click();
    page.settle();
    // Both sides are checked: the preference must report off, and the box, which the click had
    // already ticked, must be set back to match it.
    EXPECT_FALSE(page.preferences->opensAtLogin());
    EXPECT_FALSE(view.controls().login->box()->isChecked());

    // A writable folder: the switch stays on.
    page.autostart = page.root / "config" / "autostart";
    // The preferences are given the autostart path when they are built, so the new path needs new
    // preferences and a view over them.
    page.makePreferences();
    GeneralView writable(page.services());
    writable.controls().login->box()->click();
    page.settle();
    EXPECT_TRUE(page.preferences->opensAtLogin());
    EXPECT_TRUE(writable.controls().login->box()->isChecked());
}

// The general page in the main window at its smallest size, in English and in German: the page
// fits, so its frame shows no scroll bar (there was one over about 21 blank pixels).
TEST(GeneralView, FitsTheSmallestWindowWithoutAScrollBar) {
    // Both languages are tried with and without a release, because the card has different contents
    // in each case and German texts may need more room.
    for (const auto& [code, release] : {std::pair{"en", "debian13"}, std::pair{"de", "debian13"},
                                        std::pair{"en", ""}, std::pair{"de", ""}}) {
        SCOPED_TRACE(std::string(code) + " " + release);
        GeneralPage page(release);
        Language shown{page.defaults, {.uiLanguages = {code}, .systemLocale = QLocale(code)}};
        // A guard is used because the `ASSERT` checks below can leave the test early. It is
        // declared after `shown`, so it puts the previous language back before `shown` is
        // destroyed.
        const auto restore = qScopeGuard(
            [previous = Language::setShared(&shown)] { Language::setShared(previous); });
        AppState state(page.defaults);
        // Chosen before the window is built, so that its first page is already the general one.
        state.setSection(MainSection::general);
        // No device data is needed, so both sources return empty values.
        PanelSource source;
        source.inputs = [] { return PanelInputs{}; };
        source.notes = [] { return NotesContext{}; };
        MainPages pages;
        pages.application.remapper = &page.remapper;
        pages.application.preferences = page.preferences.get();
        pages.application.updates = &page.updates;
        pages.application.executor = &page.executor;
        MainView main(source, state, std::move(pages));
        main.resize(AppDelegate::minimumWindowSize);
        // A child of a window that is not shown is never visible, so without this the scroll bar
        // check would pass whatever the layout.
        main.show();
        page.settle();
        // Makes sure the general page is the one being measured.
        ASSERT_NE(dynamic_cast<GeneralView*>(main.page()), nullptr);
        auto* frame = main.detail()->findChild<QScrollArea*>();
        ASSERT_NE(frame, nullptr);
        // On failure the message gives the heights involved, which tells whether the page's
        // minimum or its wrapped text at this width is too tall.
        EXPECT_FALSE(frame->verticalScrollBar()->isVisible())
            << "page " << frame->widget()->height() << " in " << frame->viewport()->height()
            << ", minimum " << frame->widget()->minimumSizeHint().height() << ", at its width "
            << frame->widget()->heightForWidth(frame->viewport()->width());
    }
}
