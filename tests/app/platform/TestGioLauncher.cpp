// Starting an application from its desktop entry through GIO, loaded on first use: the entry's
// Exec line runs with its arguments as written (no shell), and a file that is no application's
// entry starts nothing.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/platform/GioLauncher.h"

namespace cobaltine {
namespace {

std::string writeEntry(const QTemporaryDir& folder, const std::string& name,
                       const std::string& text) {
    const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path) << text;
    return path;
}

TEST(GioLauncher, RunsTheEntrysExecLineWithoutAShell) {
    QTemporaryDir folder;
    const std::filesystem::path made = folder.filePath("made;echo").toStdString();
    // A shell would split the name at the semicolon; GIO hands it to touch whole.
    const std::string entry = writeEntry(folder, "touch.desktop",
                                         "[Desktop Entry]\nType=Application\nName=Touch\n"
                                         "Exec=touch \"" + made.string() + "\"\n");
    const GioLauncher::Result result = GioLauncher::launch(entry);
    ASSERT_EQ(result.outcome, GioLauncher::Outcome::started) << result.reason;
    for (int i = 0; i < 200 && !std::filesystem::exists(made); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_FALSE(std::filesystem::exists(made.parent_path() / "made"));
}

TEST(GioLauncher, AFileThatIsNoApplicationsEntryStartsNothing) {
    QTemporaryDir folder;
    EXPECT_EQ(GioLauncher::launch(writeEntry(folder, "plain.desktop", "not an entry\n")).outcome,
              GioLauncher::Outcome::notAnApplication);
    EXPECT_EQ(GioLauncher::launch(folder.filePath("absent.desktop").toStdString()).outcome,
              GioLauncher::Outcome::notAnApplication);
    const std::string broken = writeEntry(folder, "broken.desktop",
                                          "[Desktop Entry]\nType=Application\nName=Broken\n"
                                          "Exec=/nonexistent/program\n");
    const auto result = GioLauncher::launch(broken);
    EXPECT_NE(result.outcome, GioLauncher::Outcome::started);
}

}  // namespace
}  // namespace cobaltine
