// The input editor's Open… and Save… dialogs for assignment files: they open in the documents
// folder, not in the working directory (the checkout, for a program started from it), then where
// the last assignment file went; a report saved elsewhere meanwhile does not move them.
#include <fstream>

#include <gtest/gtest.h>

#include "app/editor/InputMapEnvironment.h"
#include "app/report/ReportSaveDialog.h"
#include "tests/app/kit/DesktopDocuments.h"
#include "tests/app/kit/NextFileDialog.h"

namespace cobaltine {
namespace {

TEST(AssignmentFileDialogs, OpenInDocumentsThenWhereTheLastAssignmentFileWent) {
    const DesktopDocuments desktop;
    InputMapEnvironment::FileDialogs::folder() = FileDialogFolder();
    const auto dialogs = InputMapEnvironment::FileDialogs::system();
    const auto maps = desktop.folder("maps");
    // A report saved first, into a folder of its own: the folder Qt's dialogs would go back to.
    const auto reports = desktop.folder("reports");
    onNextFileDialog(
        [&](QFileDialog& dialog) { chooseFile(dialog, reports / "Cobaltine Mouse.txt"); });
    ASSERT_EQ(ReportSaveDialog::choose("Cobaltine Mouse"), reports / "Cobaltine Mouse.txt");

    onNextFileDialog([&](QFileDialog& dialog) {
        EXPECT_EQ(shownFolder(dialog), desktop.documents);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(),
                  (desktop.documents / "Naga V3 Pro.json").string());
        chooseFile(dialog, maps / "Naga V3 Pro.json");
    });
    EXPECT_EQ(dialogs.save(nullptr, "Naga V3 Pro"), maps / "Naga V3 Pro.json");

    std::ofstream(maps / "Naga V3 Pro.json") << "{}";
    onNextFileDialog([&](QFileDialog& dialog) {
        EXPECT_EQ(shownFolder(dialog), maps);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        chooseFile(dialog, maps / "Naga V3 Pro.json");
    });
    EXPECT_EQ(dialogs.open(nullptr), maps / "Naga V3 Pro.json");

    // The report's dialog still opens where the last report went.
    EXPECT_EQ(ReportSaveDialog::folder().start(), reports);
    // A cancelled dialog changes nothing.
    onNextFileDialog([&](QFileDialog& dialog) {
        EXPECT_EQ(shownFolder(dialog), maps);
        dialog.reject();
    });
    EXPECT_EQ(dialogs.open(nullptr), std::nullopt);
    EXPECT_EQ(InputMapEnvironment::FileDialogs::folder().start(), maps);
}

}  // namespace
}  // namespace cobaltine
