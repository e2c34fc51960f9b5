#pragma once
// FileDialogFolder: where the file dialogs for one kind of file open: in the folder the last file
// of that kind went to while the program runs, else in the user's documents folder, else in the
// home folder; never in the working directory, which for a program started from its checkout
// would put the file among the sources. Each kind of file (reports, assignment files) keeps one,
// so a report saved elsewhere does not move the dialogs of the other.
#include <QString>
#include <filesystem>
#include <optional>

class QFileDialog;

namespace cobaltine {

class FileDialogFolder {
  public:
    // Runs the dialog modally in the start folder, proposing the file name `proposal` unless it
    // is empty. The chosen file, whose folder is remembered, or none when the user cancelled.
    [[nodiscard]] std::optional<std::filesystem::path> exec(QFileDialog& dialog,
                                                            const QString& proposal = {});

    // The folder the next dialog opens in, from the remembered folder and the desktop's folders.
    [[nodiscard]] std::filesystem::path start() const;
    // Keeps the folder of a chosen file for the dialogs that follow while the program runs.
    void remember(const std::filesystem::path& chosen);

    // The choice: `remembered` while it is a folder, else `documents` (the XDG documents folder)
    // while it is one, else `home`.
    [[nodiscard]] static std::filesystem::path start(
        const std::optional<std::filesystem::path>& remembered,
        const std::filesystem::path& documents, const std::filesystem::path& home);

  private:
    std::optional<std::filesystem::path> remembered_;
};

}  // namespace cobaltine
