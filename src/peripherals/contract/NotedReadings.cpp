/*
 * Joins a device's own report lines with the notes of its failed requests, when it offers the
 * NotedReadings capability.
 */
#include "peripherals/contract/NotedReadings.h"

namespace cobaltine {

std::vector<std::string> notedReport(Peripheral& device) {
    std::vector<std::string> lines = device.report();
    if (const auto* noted = capability<NotedReadings>(device)) {
        const auto notes = noted->readings().lines();
        lines.insert(lines.end(), notes.begin(), notes.end());
    }
    return lines;
}

}  // namespace cobaltine
