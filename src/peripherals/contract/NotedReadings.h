#pragma once
// NotedReadings: a device that keeps a log of requests that went wrong, for the diagnostic report.
#include <string>
#include <vector>

#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/device/Peripheral.h"

namespace cobaltine {

class NotedReadings {
  public:
    virtual ~NotedReadings() = default;

    [[nodiscard]] virtual ReadingNotes& readings() const = 0;
};

// The device's report lines, followed by its reading notes when it keeps them. The diagnostic
// report uses this instead of report().
[[nodiscard]] std::vector<std::string> notedReport(Peripheral& device);

}  // namespace cobaltine
