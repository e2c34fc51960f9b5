/*
 * Holds the lengths, report ids and prefixes of an interface's packets and tests reports against
 * them. The constructor's requirements come first, and the accept tests build on them.
 */
#include "peripherals/contract/ReportFormat.h"

#include <algorithm>

#include "peripherals/Require.h"

namespace cobaltine {

ReportFormat::ReportFormat(int output, std::set<int> inputs, std::set<std::uint8_t> reportIDs,
                           std::vector<Bytes> prefixes)
    : output_(output),
      inputs_(std::move(inputs)),
      reportIDs_(std::move(reportIDs)),
      prefixes_(std::move(prefixes)) {
    COBALTINE_REQUIRE(output_ > 0, "a report format needs an output length");
    COBALTINE_REQUIRE(!inputs_.empty(), "a report format needs an input length");
    COBALTINE_REQUIRE(!reportIDs_.empty() || !prefixes_.empty(),
                      "a report format needs a report id or a prefix");
    COBALTINE_REQUIRE(
        std::none_of(prefixes_.begin(), prefixes_.end(), [](const Bytes& p) { return p.empty(); }),
        "a report format prefix must not be empty");
}

std::optional<ReportFormat> ReportFormat::fitting(int available) const {
    // Spare room is fine: an output length of 20 fits 64 available bytes, but not 19.
    if (available >= output_) return *this;
    return std::nullopt;
}

bool ReportFormat::acceptsOutput(ByteView report) const {
    // The length must match exactly. As output_ is above 0, this also ensures that front() has a
    // byte to read.
    if (report.size() != static_cast<std::size_t>(output_)) return false;
    return reportIDs_.empty() || reportIDs_.contains(report.front());
}

bool ReportFormat::acceptsInput(ByteView report) const {
    if (inputs_.empty()) return false;
    if (!inputs_.contains(static_cast<int>(report.size()))) return false;
    // When both ids and prefixes are given, a report must pass both tests. The input lengths may
    // include 0, so an empty report is turned away before front() is called.
    if (!reportIDs_.empty() && (report.empty() || !reportIDs_.contains(report.front())))
        return false;
    if (prefixes_.empty()) return true;
    // One matching prefix is enough. The size test keeps std::equal from reading past a short
    // report: the prefix 11 FF matches 11 FF 02, but not 11 alone.
    return std::any_of(prefixes_.begin(), prefixes_.end(), [&](const Bytes& prefix) {
        return prefix.size() <= report.size() &&
               std::equal(prefix.begin(), prefix.end(), report.begin());
    });
}

}  // namespace cobaltine
