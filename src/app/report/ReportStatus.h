#pragma once
// ReportStatus: the status line of the diagnostic report: a text key and its one argument, if
// any (the support address), localized by the view that shows it.
#include <optional>
#include <string>

namespace cobaltine {

struct ReportStatus {
    std::string key;
    std::optional<std::string> argument{};

    friend bool operator==(const ReportStatus&, const ReportStatus&) = default;
};

}  // namespace cobaltine
