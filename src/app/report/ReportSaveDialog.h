#pragma once
// ReportSaveDialog: asks the user where to save a diagnostic report: a modal save dialog for
// plain text that suggests the report's file name and adds ".txt" when the user types none.
#include <filesystem>
#include <optional>
#include <string>

namespace cobaltine {

struct ReportSaveDialog {
    // The chosen file, or none when the user cancelled.
    [[nodiscard]] static std::optional<std::filesystem::path> choose(const std::string& name);
};

}  // namespace cobaltine
