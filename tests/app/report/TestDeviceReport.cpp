// The report model on the manual executor, with a fake store, source and listener.
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/report/DeviceReport.h"
#include "tests/app/report/FakeReportStore.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

using testing::FakeReportStore;

// A listener whose inputs the test sends.
struct FakeReportListener final : IdentifyListener {
    // The flag belongs to the fixture, so a test can still read it after the model has destroyed
    // the listener.
    explicit FakeReportListener(bool* stopped) : stopped(stopped) {}
    void stop() override { *stopped = true; }
    bool* stopped;
};

// The request is taken by value so that the coroutine owns it while suspended. The outcome is
// fixed at the call, so a test sets mailOutcome before it lets the model send.
Task<MailRequest::Outcome> fakeMail(std::vector<MailRequest>* sent, MailRequest request,
                                    MailRequest::Outcome outcome) {
    sent->push_back(std::move(request));
    co_return outcome;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Surrounds one DeviceReport with fakes: a temporary folder for settings and files, a manual
// executor that moves only on runUntilIdle(), and callbacks that record what the model asked for.
// The callbacks read listenerFails, chosen and mailOutcome when called, so these may change
// between steps; isEmulated is handed over when the model is built and must be set before the
// first report().
class DeviceReportModel : public ::testing::Test {
  protected:
    DeviceReportModel() {
        DeviceStore::Device unknown;
        unknown.name = "Mystery Mouse";
        unknown.vendorID = 0x1532;
        unknown.productID = 0xab;
        // The set bits lie above the low 32, so a location cut to 32 bits anywhere on the way
        // would arrive as 0 and fail the comparison.
        unknown.location = 0x0102'0000'0000'0000;
        unknown.connection = Connection::wired;
        store.device = unknown;
    }

    DeviceReport& report() {
        // Built on first use, so a test can prepare the fixture first. Resetting report_ acts as a
        // restart: the next call builds a new model over the same defaults.
        if (!report_)
            report_ = std::make_unique<DeviceReport>(DeviceReport::Services{
                .executor = executor,
                .defaults = defaults,
                .running = {.version = "0.1.0", .build = "7", .system = {6, 1, 0}},
                .supportAddress = "help@example.test",
                .startListener = [this](int vendorID, int productID, std::int64_t location,
                                        std::function<void(const RawInput&)> onInput)
                    -> std::unique_ptr<IdentifyListener> {
                    // Noted before the failure check, so even a refused start leaves its ids
                    // behind; ids still at 0, 0 prove that no start was tried.
                    listened = {vendorID, productID};
                    listenedLocation = location;
                    if (listenerFails) return nullptr;
                    send = std::move(onInput);
                    // Cleared at each start, so a true value later belongs to the latest listener.
                    listenerStopped = false;
                    return std::make_unique<FakeReportListener>(&listenerStopped);
                },
                .chooseFile =
                    [this](const std::string& name) -> std::optional<std::filesystem::path> {
                    suggested.push_back(name);
                    return chosen;
                },
                .sendMail =
                    [this](MailRequest request) {
                        return fakeMail(&mails, std::move(request), mailOutcome);
                    },
                .reportsFolder = root / "cache" / "reports",
                .isEmulated = isEmulated,
            });
        return *report_;
    }

    QTemporaryDir folder;
    std::filesystem::path root{folder.path().toStdString()};
    Defaults defaults{root / "config"};
    ManualExecutor executor;
    FakeReportStore store{executor};
    std::pair<int, int> listened;
    std::int64_t listenedLocation = -1;
    bool listenerFails = false;
    bool isEmulated = false;
    bool listenerStopped = false;
    std::function<void(const RawInput&)> send;
    std::optional<std::filesystem::path> chosen;
    std::vector<std::string> suggested;
    std::vector<MailRequest> mails;
    MailRequest::Outcome mailOutcome = MailRequest::Outcome::handedOver;
    // Declared last and therefore destroyed first, while the executor, defaults and flags its
    // services use still exist.
    std::unique_ptr<DeviceReport> report_;
};

TEST_F(DeviceReportModel, OfferRules) {
    EXPECT_TRUE(report().isOffered(store));
    store.hasLink = false;
    EXPECT_FALSE(report().isOffered(store));  // no live link
    store.hasLink = true;
    store.device->isKnown = true;
    EXPECT_FALSE(report().isOffered(store));  // a known model
    store.device->isKnown = false;
    report().dismiss(0xab);
    EXPECT_FALSE(report().isOffered(store));  // turned down for the product
    // One above the dismissed 0xab: turning down one product leaves others of the same vendor on
    // offer.
    store.device->productID = 0xac;
    EXPECT_TRUE(report().isOffered(store));
    store.device.reset();
    EXPECT_FALSE(report().isOffered(store));  // nothing selected
}

TEST_F(DeviceReportModel, DismissedIsStoredOnceAscendingAndSurvivesARestart) {
    report().dismiss(9);
    report().dismiss(3);
    report().dismiss(9);
    // Dismissing 9, 3, 9 stores [3, 9]: the repeat is dropped and the order is by number, not by
    // time.
    EXPECT_EQ(defaults.data(DeviceReport::dismissedKey), nlohmann::json::parse("[3, 9]"));
    report_.reset();
    EXPECT_EQ(report().dismissed(), (std::set<int>{3, 9}));
}

TEST_F(DeviceReportModel, UnreadableDismissedReadsEmptyAndIsOverwritten) {
    // One bad element discards the whole list: the valid 3 beside "x" is not kept. The others are
    // an object, a fraction, a boolean, 2^32, which is one more than 32 bits can hold, and a bare
    // string.
    for (const char* stored :
         {R"([3, "x"])", R"({"3": 3})", "[1.5]", "[true]", "[4294967296]", "\"3\""}) {
        defaults.setData(DeviceReport::dismissedKey, nlohmann::json::parse(stored));
        // A new model for each value, so that it is read from the defaults and not from what an
        // earlier model remembered.
        report_.reset();
        EXPECT_TRUE(report().dismissed().empty()) << stored;
    }
    report().dismiss(5);
    EXPECT_EQ(defaults.data(DeviceReport::dismissedKey), nlohmann::json::parse("[5]"));
}

TEST_F(DeviceReportModel, RecordingKeepsDistinctInputsInArrivalOrder) {
    report().record(store.device);
    EXPECT_EQ(listened, std::make_pair(0x1532, 0xab));
    EXPECT_EQ(listenedLocation, 0x0102'0000'0000'0000);  // that unit, not another of its model
    EXPECT_TRUE(report().isRecording());
    // Five inputs go in and four stay: the second {9, 2} is a repeat, while the two {12, 0x238}
    // entries differ in their third field and count as distinct. {9, 2} stays ahead of {9, 1}, so
    // the list is not sorted.
    for (const RawInput input : {RawInput{9, 2}, RawInput{9, 1}, RawInput{9, 2},
                                 RawInput{12, 0x238, true}, RawInput{12, 0x238, false}})
        send(input);
    EXPECT_EQ(report().pressed(),
              (std::vector<RawInput>{{9, 2}, {9, 1}, {12, 0x238, true}, {12, 0x238, false}}));
    report().record(std::nullopt);  // only stops
    EXPECT_TRUE(listenerStopped);
    EXPECT_FALSE(report().isRecording());
    // Stopping keeps the recorded inputs for a report made afterwards; only the next start clears
    // them.
    EXPECT_EQ(report().pressed().size(), 4u);
    report().record(store.device);  // a new recording starts empty
    EXPECT_TRUE(report().pressed().empty());
}

TEST_F(DeviceReportModel, ListenerThatFailsLeavesTheModelIdle) {
    listenerFails = true;
    report().record(store.device);
    EXPECT_FALSE(report().isRecording());
    // The failure is told through the status, and the model is left ready for another try.
    EXPECT_EQ(report().status(), ReportStatus{"buttons.identify.failed"});
}

// An emulated device (the demo) has no input nodes: the recording needs a real device and
// listens to nothing, not even a real device that shares its ids.
TEST_F(DeviceReportModel, RecordingAnEmulatedDeviceNeedsARealOne) {
    isEmulated = true;
    report().record(store.device);
    EXPECT_FALSE(report().isRecording());
    EXPECT_EQ(listened, std::make_pair(0, 0));  // never started
    EXPECT_EQ(report().status(), ReportStatus{"buttons.identify.emulated"});
}

TEST_F(DeviceReportModel, SavingWhileRecordingEndsItAndUsesWhatWasRecorded) {
    chosen = root / "saved.txt";
    report().record(store.device);
    // Sent in the opposite order to the one expected in the file: pressed() keeps arrival order,
    // but the report lists 9 4 before 12 234. The true in the third field shows there as a
    // trailing "-".
    send({12, 234, true});
    send({9, 4});
    report().save(store);
    // Checked before the executor runs: save() ends the recording at once, while reading the
    // device and writing the file wait for runUntilIdle().
    EXPECT_TRUE(listenerStopped);
    EXPECT_FALSE(report().isRecording());
    executor.runUntilIdle();
    EXPECT_EQ(report().status(), ReportStatus{"report.saved"});
    EXPECT_EQ(suggested, std::vector<std::string>{"Cobaltine Mystery Mouse"});
    const std::string text = fileText(*chosen);
    EXPECT_NE(text.find("pressed (usage page, usage): 2\n  9 4\n  12 234 -\n"), std::string::npos)
        << text;
    // The fake's detection text opens this tail and its device lines close it. The source has no
    // interfaces, so that heading is followed directly by the pressed inputs.
    EXPECT_TRUE(
        text.ends_with("seen by the fake\nfindings: -\ndetected: mouse\n"
                       "interfaces (usb interface, usage page, usage, feature size, input "
                       "size, output size, version; usages; descriptor):\n"
                       "pressed (usage page, usage): 2\n  9 4\n  12 234 -\n"
                       "device line\nlog line\n"))
        << text;
    EXPECT_FALSE(report().isOffered(store));  // a saved report turns the offer down
}

TEST_F(DeviceReportModel, WorkingWhileTheDeviceReadsAndCancelledByStop) {
    chosen = root / "never.txt";
    store.isHeld = true;
    report().save(store);
    // Returns with the save suspended in the held device read, which is the only moment at which
    // the working state can be seen.
    executor.runUntilIdle();
    EXPECT_TRUE(report().isWorking());
    EXPECT_EQ(report().status(), ReportStatus{"report.working"});
    report().stop();
    store.isHeld = false;
    // The read is let go only after stop(), so its late result reaches a cancelled save and must
    // be dropped.
    store.release.notify();
    executor.runUntilIdle();
    EXPECT_FALSE(report().isWorking());
    EXPECT_EQ(report().status(), std::nullopt);
    EXPECT_TRUE(suggested.empty());  // no dialog
    // A path was ready in chosen, so the missing file shows that the save ended before writing,
    // not that it lacked a target.
    EXPECT_FALSE(std::filesystem::exists(*chosen));

    // The same sequence for mail(), on the same model, which also shows that a stopped save does
    // not block the next request.
    store.isHeld = true;
    report().mail(store);
    executor.runUntilIdle();
    report().stop();
    store.isHeld = false;
    store.release.notify();
    executor.runUntilIdle();
    EXPECT_EQ(report().status(), std::nullopt);
    EXPECT_TRUE(mails.empty());  // no mail
}

TEST_F(DeviceReportModel, NoSourceCancelledDialogAndUnwritableTarget) {
    store.hasSource = false;
    report().save(store);
    executor.runUntilIdle();
    EXPECT_EQ(report().status(), ReportStatus{"report.failed"});
    EXPECT_FALSE(report().isWorking());

    store.hasSource = true;
    // chosen is still empty, so the file chooser returns nothing. That is no failure: the status
    // goes from "report.failed" to none.
    report().save(store);  // the dialog is cancelled
    executor.runUntilIdle();
    EXPECT_EQ(report().status(), std::nullopt);

    // A parent that is a regular file: the write fails whoever runs the test.
    std::ofstream(root / "plain") << "x";
    chosen = root / "plain" / "report.txt";
    report().save(store);
    executor.runUntilIdle();
    EXPECT_EQ(report().status(), ReportStatus{"report.failed"});
    // Neither the missing source, the cancelled dialog nor the failed write counts as a report
    // made, so the user can try again.
    EXPECT_TRUE(report().isOffered(store));  // the offer stays
}

TEST_F(DeviceReportModel, MailWritesAPrivateFileAndTurnsTheOfferDown) {
    // A name that would climb out of the folder if used as a path. In the file name the second
    // dot, both slashes and the control character each become "_", giving ".__x__y"; the subject
    // is not a path and keeps the name unchanged.
    store.device->name = "../x/\u0007y";
    report().mail(store);
    executor.runUntilIdle();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(report().status(), (ReportStatus{"report.mailed", "help@example.test"}));
    const std::filesystem::path reports = root / "cache" / "reports";
    EXPECT_EQ(mails[0].file.parent_path(), reports);
    EXPECT_EQ(mails[0].file.filename(), "Cobaltine .__x__y.txt");
    EXPECT_EQ(mails[0].subject, "Cobaltine ../x/\u0007y");
    EXPECT_EQ(mails[0].address, "help@example.test");
    // Compared for equality, so any permission for group or others fails the test: the folder must
    // be 0700 and the file 0600.
    EXPECT_EQ(std::filesystem::status(reports).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::status(mails[0].file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(fileText(mails[0].file).starts_with("Cobaltine 0.1.0 (7)\nLinux 6.1.0\n"));
    EXPECT_FALSE(report().isOffered(store));
}

TEST_F(DeviceReportModel, NoMailProgramKeepsTheOffer) {
    // The model still prepares the mail and learns only from the outcome that nobody took it, so
    // the offer is withdrawn on handedOver but not here.
    mailOutcome = MailRequest::Outcome::unavailable;
    report().mail(store);
    executor.runUntilIdle();
    EXPECT_EQ(report().status(), (ReportStatus{"report.noMail", "help@example.test"}));
    EXPECT_TRUE(report().isOffered(store));
}

TEST_F(DeviceReportModel, BluetoothUnknownModelIsNamedByProductID) {
    store.device->connection = Connection::bluetooth;
    store.device->name = "Anna's mouse";
    report().mail(store);
    executor.runUntilIdle();
    ASSERT_EQ(mails.size(), 1u);
    // The product id 0xab appears in hexadecimal without a prefix. The Bluetooth name contains a
    // person's name, so it must stay out of the file's text as well as its name.
    EXPECT_EQ(mails[0].file.filename(), "Cobaltine ab.txt");
    EXPECT_EQ(fileText(mails[0].file).find("Anna"), std::string::npos);
}

}  // namespace
}  // namespace cobaltine
