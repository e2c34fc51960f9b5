#pragma once
// ReportSettings: where diagnostic reports go. The built-in values are the maker's; tests hand
// in their own.
#include <filesystem>
#include <string>

#include "peripherals/files/UserFiles.h"

namespace cobaltine {

struct ReportSettings {
    // The maker's support address: the recipient of mailed reports, shown on the report card.
    std::string supportAddress;
    // The application's private folder the mailed reports are written to.
    std::filesystem::path reportsFolder;

    [[nodiscard]] static ReportSettings builtIn() {
        return ReportSettings{.supportAddress = "support@cobaltine.org",
                              .reportsFolder = UserFiles::cacheDirectory() / "reports"};
    }
};

}  // namespace cobaltine
