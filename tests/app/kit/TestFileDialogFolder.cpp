// The folder a kind of file's dialogs open in: the last one a file of that kind went to while the
// program runs, else the XDG documents folder, else home; never the working directory.
#include <gtest/gtest.h>

#include "app/kit/FileDialogFolder.h"
#include "tests/app/kit/DesktopDocuments.h"

namespace cobaltine {
namespace {

TEST(FileDialogFolder, OpensInTheRememberedFolderElseDocumentsElseHome) {
    QTemporaryDir root;
    const std::filesystem::path base = root.path().toStdString();
    const auto documents = base / "Documents";
    const auto home = base / "home";
    const auto reports = base / "reports";
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(reports);
    const auto missing = base / "gone";

    struct Case {
        std::optional<std::filesystem::path> remembered;
        std::filesystem::path documents;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {std::nullopt, documents, documents},
        {reports, documents, reports},
        // A remembered folder removed since falls back like a first save.
        {missing, documents, documents},
        // Documents named but not there (or not named at all): home.
        {std::nullopt, missing, home},
        {std::nullopt, {}, home},
        {missing, missing, home},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogFolder::start(c.remembered, c.documents, home), c.expected)
            << c.remembered.value_or("none") << " " << c.documents;
}

TEST(FileDialogFolder, OpensInTheDesktopsDocumentsFolderThenWhereTheLastFileWent) {
    const DesktopDocuments desktop;
    const auto reports = desktop.folder("reports");
    FileDialogFolder folder;
    EXPECT_EQ(folder.start(), desktop.documents);
    // A remembered folder that is gone counts as none: the documents folder the desktop names.
    folder.remember(desktop.base / "gone" / "r.txt");
    EXPECT_EQ(folder.start(), desktop.documents);
    folder.remember(reports / "Cobaltine Mouse.txt");
    EXPECT_EQ(folder.start(), reports);
    EXPECT_NE(folder.start(), std::filesystem::current_path());
}

}  // namespace
}  // namespace cobaltine
