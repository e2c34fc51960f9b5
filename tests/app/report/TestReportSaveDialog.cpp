// The report's save dialog: it proposes the report's name as a text file in the documents folder,
// then opens where the last report went.
#include <gtest/gtest.h>

#include "app/report/ReportSaveDialog.h"
#include "tests/app/kit/DesktopDocuments.h"
#include "tests/app/kit/NextFileDialog.h"

namespace cobaltine {
namespace {

TEST(ReportSaveDialog, ProposesTheReportInDocumentsThenOpensWhereTheLastReportWent) {
    const DesktopDocuments desktop;
    ReportSaveDialog::folder() = FileDialogFolder();
    const auto reports = desktop.folder("reports");
    onNextFileDialog([&](QFileDialog& dialog) {
        EXPECT_EQ(shownFolder(dialog), desktop.documents);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(),
                  (desktop.documents / "Cobaltine Mouse.txt").string());
        chooseFile(dialog, reports / "mouse");
    });
    // The suffix is added to a name typed without one.
    EXPECT_EQ(ReportSaveDialog::choose("Cobaltine Mouse"), reports / "mouse.txt");

    onNextFileDialog([&](QFileDialog& dialog) {
        EXPECT_EQ(shownFolder(dialog), reports);
        dialog.reject();
    });
    EXPECT_EQ(ReportSaveDialog::choose("Cobaltine Mouse"), std::nullopt);
}

}  // namespace
}  // namespace cobaltine
