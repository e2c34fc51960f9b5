/*
 * Asks where to save a report through a Qt save dialog, run by one folder object that all calls
 * share.
 */
#include "app/report/ReportSaveDialog.h"

#include <QFileDialog>

#include "app/localization/Tr.h"

namespace cobaltine {

// Made on first use and kept until the program ends.
FileDialogFolder& ReportSaveDialog::folder() {
    static FileDialogFolder reports;
    return reports;
}

std::optional<std::filesystem::path> ReportSaveDialog::choose(const std::string& name) {
    QFileDialog dialog(nullptr, tr("report.save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setMimeTypeFilters({"text/plain"});
    dialog.setDefaultSuffix("txt");
    // The name must come without its extension, which is added here; the default suffix covers a
    // name typed without one.
    return folder().exec(dialog, QString::fromStdString(name) + ".txt");
}

}  // namespace cobaltine
