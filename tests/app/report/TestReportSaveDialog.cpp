// The folder the report's save dialog opens in: the last one saved to while the program runs,
// else the XDG documents folder, else home; never the working directory.
#include <QTemporaryDir>
#include <fstream>

#include <gtest/gtest.h>

#include "app/report/ReportSaveDialog.h"

namespace cobaltine {
namespace {

TEST(ReportSaveDialog, OpensInTheRememberedFolderElseDocumentsElseHome) {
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
        EXPECT_EQ(ReportSaveDialog::startFolder(c.remembered, c.documents, home), c.expected)
            << c.remembered.value_or("none") << " " << c.documents;
}

TEST(ReportSaveDialog, OpensInTheDesktopsDocumentsFolderThenWhereTheLastReportWent) {
    QTemporaryDir root;
    const std::filesystem::path base = root.path().toStdString();
    const auto documents = base / "Dokumente";
    const auto reports = base / "reports";
    std::filesystem::create_directories(base / "config");
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(reports);
    {
        std::ofstream dirs(base / "config" / "user-dirs.dirs");
        dirs << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
    }
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((base / "config").string()));

    // A remembered folder that is gone counts as none: the documents folder the desktop names.
    ReportSaveDialog::remember(base / "gone" / "r.txt");
    EXPECT_EQ(ReportSaveDialog::startFolder(), documents);
    ReportSaveDialog::remember(reports / "Cobaltine Mouse.txt");
    EXPECT_EQ(ReportSaveDialog::startFolder(), reports);
    EXPECT_NE(ReportSaveDialog::startFolder(), std::filesystem::current_path());

    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
}

}  // namespace
}  // namespace cobaltine
