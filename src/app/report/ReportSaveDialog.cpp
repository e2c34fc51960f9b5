#include "app/report/ReportSaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <system_error>

#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

// The folder of the last report saved while the program runs; none before the first.
std::optional<std::filesystem::path>& rememberedReportFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

bool isReportFolder(const std::filesystem::path& folder) {
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

}  // namespace

std::filesystem::path ReportSaveDialog::startFolder(
    const std::optional<std::filesystem::path>& remembered, const std::filesystem::path& documents,
    const std::filesystem::path& home) {
    if (remembered && isReportFolder(*remembered)) return *remembered;
    if (isReportFolder(documents)) return documents;
    return home;
}

std::filesystem::path ReportSaveDialog::startFolder() {
    // The XDG documents folder as the desktop names it (user-dirs.dirs); never created here.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return startFolder(rememberedReportFolder(), documents.toStdString(),
                       QDir::homePath().toStdString());
}

void ReportSaveDialog::remember(const std::filesystem::path& chosen) {
    if (chosen.has_parent_path()) rememberedReportFolder() = chosen.parent_path();
}

std::optional<std::filesystem::path> ReportSaveDialog::choose(const std::string& name) {
    QFileDialog dialog(nullptr, tr("report.save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setMimeTypeFilters({"text/plain"});
    dialog.setDefaultSuffix("txt");
    dialog.setDirectory(QString::fromStdString(startFolder().string()));
    dialog.selectFile(QString::fromStdString(name) + ".txt");
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    std::filesystem::path chosen(files.front().toStdString());
    remember(chosen);
    return chosen;
}

}  // namespace cobaltine
