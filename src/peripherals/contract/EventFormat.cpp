/*
 * Describes event reports in one of two modes and tests incoming bytes against them. The mode has
 * no field of its own: an entry under id 0 in reports_ means unnumbered, and accepts() branches on
 * it. The constructors enforce what accepts() relies on, so it needs no bounds check for field
 * offsets.
 */
#include "peripherals/contract/EventFormat.h"

#include <utility>

#include "peripherals/Require.h"

namespace cobaltine {

EventFormat::EventFormat(HIDUsage channel, std::map<std::uint8_t, int> reports)
    : channel_(channel), reports_(std::move(reports)) {
    COBALTINE_REQUIRE(channel_.isVendor(), "an event channel must be on a vendor page");
    COBALTINE_REQUIRE(!reports_.empty(), "an event format needs a report");
    // Id 0 marks the unnumbered mode, so a numbered report under it would make accepts() ignore
    // the other ids.
    COBALTINE_REQUIRE(!reports_.contains(unnumbered), "numbered event reports cannot use id 0");
    for (const auto& [id, length] : reports_)
        COBALTINE_REQUIRE(length > 1, "an event report needs more than its id byte");
}

EventFormat::EventFormat(HIDUsage channel, int length, Fields fields)
    : channel_(channel), reports_{{unnumbered, length}}, fields_(std::move(fields)) {
    COBALTINE_REQUIRE(channel_.isVendor(), "an event channel must be on a vendor page");
    COBALTINE_REQUIRE(length > 1, "an unnumbered event report needs more than one byte");
    COBALTINE_REQUIRE(!fields_.empty(), "an unnumbered event format needs a field");
    COBALTINE_REQUIRE(fields_.contains(0), "an unnumbered event format needs a field at offset 0");
    for (const auto& [offset, values] : fields_) {
        COBALTINE_REQUIRE(offset >= 0 && offset < length, "an event field lies outside the report");
        COBALTINE_REQUIRE(!values.empty(), "an event field needs an allowed value");
    }
}

bool EventFormat::accepts(ByteView report) const {
    if (report.empty() || reports_.empty()) return false;
    if (const auto it = reports_.find(unnumbered); it != reports_.end()) {
        // Must precede the field tests: once the size equals the length, each offset the
        // constructor checked lies inside the report.
        if (report.size() != static_cast<std::size_t>(it->second)) return false;
        for (const auto& [offset, values] : fields_)
            if (!values.contains(report[static_cast<std::size_t>(offset)])) return false;
        return true;
    }
    // The listed length counts the id byte: an entry {5, 9} accepts 9 bytes starting with 5.
    const auto it = reports_.find(report.front());
    return it != reports_.end() && static_cast<std::size_t>(it->second) == report.size();
}

}  // namespace cobaltine
