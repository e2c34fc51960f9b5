#pragma once
// ReportSaveDialog: asks the user where to save a diagnostic report: a modal save dialog for
// plain text that suggests the report's file name and adds ".txt" when the user types none. It
// opens in the folder the last report was saved to while the program runs, else in the user's
// documents folder, else in the home folder; never in the working directory, which for a program
// started from its checkout would put the report among the sources.
#include <filesystem>
#include <optional>
#include <string>

namespace cobaltine {

struct ReportSaveDialog {
    // The chosen file, or none when the user cancelled. A chosen file's folder is remembered.
    [[nodiscard]] static std::optional<std::filesystem::path> choose(const std::string& name);

    // The folder the dialog opens in: `remembered` while it is a folder, else `documents` (the XDG
    // documents folder) while it is one, else `home`.
    [[nodiscard]] static std::filesystem::path startFolder(
        const std::optional<std::filesystem::path>& remembered,
        const std::filesystem::path& documents, const std::filesystem::path& home);
    // The folder the next dialog opens in, from the remembered folder and the desktop's folders.
    [[nodiscard]] static std::filesystem::path startFolder();
    // Keeps the folder of a chosen file for the dialogs that follow while the program runs.
    static void remember(const std::filesystem::path& chosen);
};

}  // namespace cobaltine
