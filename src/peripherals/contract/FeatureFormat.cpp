/*
 * Checks a table of report ids and lengths once, at construction, so that accepts() needs only a
 * lookup and a size comparison.
 */
#include "peripherals/contract/FeatureFormat.h"

#include <utility>

#include "peripherals/Require.h"

namespace cobaltine {

FeatureFormat::FeatureFormat(std::map<std::uint8_t, int> reports) : reports_(std::move(reports)) {
    COBALTINE_REQUIRE(!reports_.empty(), "a feature format needs a report");
    COBALTINE_REQUIRE(!reports_.contains(0), "a feature format cannot use report id 0");
    for (const auto& [id, length] : reports_)
        COBALTINE_REQUIRE(length > 1, "a feature report needs more than its id byte");
}

bool FeatureFormat::accepts(ByteView report) const {
    if (report.empty()) return false;
    const auto it = reports_.find(report.front());
    // With a table of {5: 20}, twenty bytes starting with 5 pass; nineteen do not.
    return it != reports_.end() && static_cast<std::size_t>(it->second) == report.size();
}

}  // namespace cobaltine
