/*
 * Runs a file dialog and feeds its result into the next one: exec opens in the folder that start
 * picks, and an accepted file passes through remember before it is returned. The remembered folder
 * is checked again at each start, so one deleted in the meantime is passed over without being
 * forgotten.
 */
#include "app/kit/FileDialogFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <system_error>

namespace cobaltine {

namespace {

// The error_code overload makes a failing check count as no folder instead of throwing.
bool isDialogFolder(const std::filesystem::path& folder) {
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

}  // namespace

std::filesystem::path FileDialogFolder::start(
    const std::optional<std::filesystem::path>& remembered, const std::filesystem::path& documents,
    const std::filesystem::path& home) {
    if (remembered && isDialogFolder(*remembered)) return *remembered;
    if (isDialogFolder(documents)) return documents;
    // The last resort is returned unchecked.
    return home;
}

std::filesystem::path FileDialogFolder::start() const {
    // The XDG documents folder as the desktop names it (user-dirs.dirs); never created here.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return start(remembered_, documents.toStdString(), QDir::homePath().toStdString());
}

void FileDialogFolder::remember(const std::filesystem::path& chosen) {
    // A bare file name has no parent path and leaves the earlier folder in place; /a/b.txt stores
    // /a.
    if (chosen.has_parent_path()) remembered_ = chosen.parent_path();
}

std::optional<std::filesystem::path> FileDialogFolder::exec(QFileDialog& dialog,
                                                            const QString& proposal) {
    // The folder first, then the name proposed in it.
    dialog.setDirectory(QString::fromStdString(start().string()));
    if (!proposal.isEmpty()) dialog.selectFile(proposal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    std::filesystem::path chosen(files.front().toStdString());
    remember(chosen);
    return chosen;
}

}  // namespace cobaltine
