#pragma once
// ReportSaveDialog: asks the user where to save a diagnostic report: a modal save dialog for
// plain text that suggests the report's file name and adds ".txt" when the user types none. It
// opens in the reports' own `FileDialogFolder`: where the last report went while the program
// runs, else the documents folder, else home.
#include <filesystem>
#include <optional>
#include <string>

#include "app/kit/FileDialogFolder.h"

namespace cobaltine {

struct ReportSaveDialog {
    // The chosen file, or none when the user cancelled. A chosen file's folder is remembered.
    [[nodiscard]] static std::optional<std::filesystem::path> choose(const std::string& name);

    // Where the report's dialogs open, and what they remember.
    [[nodiscard]] static FileDialogFolder& folder();
};

}  // namespace cobaltine
