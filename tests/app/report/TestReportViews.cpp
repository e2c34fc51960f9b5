// The report offer, the report card and the about page under the offscreen platform.
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/kit/KitLabel.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/Language.h"
#include "app/localization/Tr.h"
#include "app/report/DeviceReportCard.h"
#include "app/report/ReportOffer.h"
#include "app/window/AboutView.h"
#include "tests/app/kit/ChildrenOfType.h"
#include "tests/app/report/FakeReportStore.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

using testing::FakeReportStore;

// Stopping has nothing to release, because the tests deliver input themselves through the
// fixture's send.
struct ViewsListener final : IdentifyListener {
    void stop() override {}
};

class ReportViews : public ::testing::Test {
  protected:
    // The device is not marked as known, which is what makes the offer appear. Tests copy it into
    // the store and change the copy.
    ReportViews() {
        DeviceStore::Device device;
        device.name = "Mystery Mouse";
        device.vendorID = 0x1532;
        device.productID = 0xab;
        device.connection = Connection::wired;
        unknown = device;
    }

    // Built on first use and then shared by all views of a test, so a recording started from one
    // card is still there for the next one.
    DeviceReport& report() {
        if (!report_)
            report_ = std::make_unique<DeviceReport>(DeviceReport::Services{
                .executor = executor,
                .defaults = defaults,
                .running = running,
                .supportAddress = "help@example.test",
                .startListener = [this](int, int, std::int64_t,
                                        std::function<void(const RawInput&)> onInput)
                    -> std::unique_ptr<IdentifyListener> {
                    // Keeps the callback of the latest listener, so a test can play the part of
                    // the device. It is empty until a recording starts, and calling it before that
                    // would throw.
                    send = std::move(onInput);
                    return std::make_unique<ViewsListener>();
                },
                .chooseFile = nullptr,
                .sendMail = nullptr,
                .reportsFolder = root / "reports",
            });
        return *report_;
    }

    std::unique_ptr<AboutView> about() {
        // The page gets functions that read the fixture's flags when called. A test can therefore
        // flip a flag and render the same page again.
        return std::make_unique<AboutView>(
            AboutView::Fields{.store = store,
                              .report = report(),
                              .discovery = {.canRediscover = [this] { return canRediscover; },
                                            .isBusy = [this] { return isBusy; },
                                            .rediscover = [this] { ++rediscovered; }},
                              .openUrl = [](const QUrl&) { return true; }});
    }

    QTemporaryDir folder;
    // The order of these members matters: each is initialised from ones above it, as root is from
    // folder, and defaults and store are from root and executor.
    std::filesystem::path root{folder.path().toStdString()};
    Defaults defaults{root / "config"};
    ManualExecutor executor;
    FakeReportStore store{executor};
    RunningVersion running{.version = "0.1.0", .build = "7", .system = {6, 1, 0}};
    DeviceStore::Device unknown;
    std::function<void(const RawInput&)> send;
    bool canRediscover = false;
    bool isBusy = false;
    int rediscovered = 0;
    // Declared last so that it is destroyed first, while the executor, defaults and store above
    // still exist.
    std::unique_ptr<DeviceReport> report_;
};

TEST_F(ReportViews, OfferFollowsSelectionKnowledgeAndDismissal) {
    int opened = 0;
    ReportOffer offer(store, report(), [&] { ++opened; });
    // A changed store shows up in the offer after the next render, so each step below changes the
    // device and then renders.
    offer.render();
    EXPECT_TRUE(offer.isHidden());  // nothing selected
    store.device = unknown;
    offer.render();
    EXPECT_FALSE(offer.isHidden());
    offer.openButton()->click();
    EXPECT_EQ(opened, 1);
    store.device->isKnown = true;
    offer.render();
    EXPECT_TRUE(offer.isHidden());  // a known model

    // Back to an unknown model, so that from here on only the dismissal can hide the offer.
    store.device->isKnown = false;
    offer.dismissButton()->click();
    offer.render();
    EXPECT_TRUE(offer.isHidden());
    store.device->id = "another unit";  // the same product: still turned down
    offer.render();
    EXPECT_TRUE(offer.isHidden());
    // Going from 0xab to 0xac makes it another product. The dismissal is tied to the product and
    // not to the unit's id, so the offer returns.
    store.device->productID = 0xac;
    offer.render();
    EXPECT_FALSE(offer.isHidden());
}

TEST_F(ReportViews, CardIsDisabledWithoutALiveLinkAndUsableForAKnownModel) {
    DeviceReportCard none(store, report());
    EXPECT_FALSE(none.isEnabled());  // nothing selected
    store.device = unknown;
    store.device->isKnown = true;
    // Each state gets a new card, built after the store was changed.
    DeviceReportCard known(store, report());
    EXPECT_TRUE(known.isEnabled());
    store.hasLink = false;
    DeviceReportCard unlinked(store, report());
    EXPECT_FALSE(unlinked.isEnabled());
}

TEST_F(ReportViews, CardWhileReadingAndAfterThreePresses) {
    store.device = unknown;
    {
        // This card is gone at the end of the block, but the recording belongs to the report and
        // goes on without it.
        DeviceReportCard card(store, report());
        card.recordRow()->box()->click();  // switched on
    }
    EXPECT_TRUE(report().isRecording());
    // Four inputs, but 9, 1 comes twice. Repeats are not counted again, so the cards below show 3.
    for (const RawInput input : {RawInput{9, 1}, RawInput{9, 2}, RawInput{9, 1}, RawInput{9, 3}})
        send(input);
    DeviceReportCard recording(store, report());
    EXPECT_EQ(recording.recordRow()->label()->text(), cobaltine::tr("report.recorded", 3));
    EXPECT_TRUE(recording.recordRow()->box()->isChecked());
    recording.recordRow()->box()->click();  // switched off
    EXPECT_FALSE(report().isRecording());
    // Switching off ends the recording but keeps what was recorded, so a new card still shows 3
    // with the box unchecked.
    DeviceReportCard stopped(store, report());
    EXPECT_EQ(stopped.recordRow()->label()->text(), cobaltine::tr("report.recorded", 3));
    EXPECT_FALSE(stopped.recordRow()->box()->isChecked());

    // Has to be set before the save: it keeps the work from finishing, so the executor runs out of
    // tasks while the report is still busy and the next card can be seen in that state.
    store.isHeld = true;
    stopped.saveButton()->click();
    executor.runUntilIdle();
    DeviceReportCard reading(store, report());
    EXPECT_FALSE(reading.isEnabled());
    EXPECT_FALSE(reading.recordRow()->box()->isEnabled());
    ASSERT_NE(reading.statusLine(), nullptr);
    EXPECT_EQ(reading.statusLine()->text(), cobaltine::tr("report.working"));
    // The report is stopped first and the held work let go afterwards. The last run of the
    // executor then clears the remaining tasks before the fixture is torn down.
    report().stop();
    store.isHeld = false;
    store.release.notify();
    executor.runUntilIdle();
}

TEST_F(ReportViews, AboutPageCardsFollowTheSelection) {
    auto page = about();
    // Counts direct children only, so a card nested inside another would not change the number.
    EXPECT_EQ(testing::childrenOfType<Card>(*page->content(), Qt::FindDirectChildrenOnly).size(),
              2u);
    EXPECT_EQ(page->rediscoverButton(), nullptr);
    EXPECT_EQ(page->notesCard(), nullptr);
    EXPECT_FALSE(page->reportCard()->isEnabled());

    store.device = unknown;
    page->render();
    EXPECT_EQ(page->rediscoverButton(), nullptr);  // no findings or model key
    // Two conditions are kept apart here: being able to rediscover decides whether the button
    // exists, being busy only whether it is enabled.
    canRediscover = true;
    isBusy = true;
    page->render();
    ASSERT_NE(page->rediscoverButton(), nullptr);
    EXPECT_FALSE(page->rediscoverButton()->isEnabled());  // switching profile
    isBusy = false;
    // The button is asked for again after each render instead of keeping a pointer from the
    // earlier one.
    page->render();
    EXPECT_TRUE(page->rediscoverButton()->isEnabled());
    page->rediscoverButton()->click();
    EXPECT_EQ(rediscovered, 1);

    // Both halves keep originals; what differs is the unit key. With its third value the originals
    // belong to one unit and no card is shown, without it they may be shared and the card appears.
    store.device->keepsOriginals = true;
    store.device->unit = UnitKey(0x1532, 0xab, "PM2201H1234567");
    page->render();
    EXPECT_EQ(page->notesCard(), nullptr);  // originals of its own unit
    store.device->unit = UnitKey(0x1532, 0xab, std::nullopt);
    page->render();
    EXPECT_NE(page->notesCard(), nullptr);  // originals shared by the model
}

TEST_F(ReportViews, LeavingThePageEndsARecordingAndAMissingVersionIsADash) {
    store.device = unknown;
    auto page = about();
    // The page must be visible first, as Qt sends no hide event to a widget that is not shown.
    page->show();
    // Started on the report directly, so the page ends a recording that its own card did not
    // switch on.
    report().record(store.device);
    EXPECT_TRUE(report().isRecording());
    page->hide();
    EXPECT_FALSE(report().isRecording());
    EXPECT_EQ(AboutView::version(RunningVersion{}), QStringLiteral("\u2014"));
    EXPECT_EQ(AboutView::version(running), QStringLiteral("0.1.0"));
}

// The rights notice follows the interface language, as every other text of the page.
TEST_F(ReportViews, TheRightsNoticeIsInTheUsersLanguage) {
    testing::TemporaryFolder languageFolder;
    // A separate settings folder keeps the language changes away from the fixture's defaults.
    Defaults languageDefaults(languageFolder.root());
    Language language(languageDefaults, {.uiLanguages = {"en"}, .systemLocale = QLocale::c()});
    // The shared language now points to a local object, so the previous one has to be kept for
    // restoring.
    Language* previous = Language::setShared(&language);
    const auto shownTexts = [](QWidget* page) {
        QStringList texts;
        // KitLabel declares no meta-object of its own, so findChildren<KitLabel*> would take any
        // widget of its base's kind: pick the labels out by their C++ type.
        for (const QWidget* child : page->findChildren<QWidget*>())
            if (const auto* label = dynamic_cast<const KitLabel*>(child)) texts << label->text();
        return texts;
    };
    for (const auto& [code, rights] : {std::pair{"en", "\u00A9 2026 The Cobaltine developers"},
                                       std::pair{"de", "\u00A9 2026 Die Cobaltine-Entwickler"}}) {
        language.setCode(std::string(code));
        // Built anew after the language is set, so its texts are made in that language.
        const auto page = about();
        const QStringList texts = shownTexts(page->content());
        EXPECT_TRUE(texts.contains(QString::fromUtf8(rights))) << code;
        // The second pass also makes sure the English notice is gone. The code is a plain
        // character pointer, and wrapping it in a string view compares the text, not the
        // addresses.
        if (std::string_view(code) != "en") {
            EXPECT_FALSE(texts.contains(QStringLiteral("\u00A9 2026 The Cobaltine developers")))
                << code;
        }
    }
    // Must run before the local language is destroyed, or later tests would use a dangling
    // pointer. The checks above don't leave the test when they fail, so this line is still
    // reached.
    Language::setShared(previous);
}

}  // namespace
}  // namespace cobaltine
