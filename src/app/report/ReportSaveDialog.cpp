#include "app/report/ReportSaveDialog.h"

#include <QFileDialog>

#include "app/localization/Tr.h"

namespace cobaltine {

std::optional<std::filesystem::path> ReportSaveDialog::choose(const std::string& name) {
    QFileDialog dialog(nullptr, tr("report.save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setMimeTypeFilters({"text/plain"});
    dialog.setDefaultSuffix("txt");
    dialog.selectFile(QString::fromStdString(name) + ".txt");
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    return std::filesystem::path(files.front().toStdString());
}

}  // namespace cobaltine
