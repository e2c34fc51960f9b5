/*
 * Builds a monitor's matching rules from the claims and tests nodes against them. Within one rule
 * the fields are joined by "and", while between the rules of a list one match is enough.
 */
#include "device_hid/HIDMatching.h"

#include <algorithm>

#include "device_hid/Claims.h"
#include "device_hid/HIDProperties.h"

namespace cobaltine {

std::vector<HIDMatching> HIDMatching::from(const Claims& claims) {
    std::vector<HIDMatching> rules;
    for (const HIDUsage& usage : claims.genericUsages())
        rules.push_back(declaring(usage));
    for (const int id : claims.boundVendorIDs())
        rules.push_back(vendor(id));
    return rules;
}

bool HIDMatching::matches(const HidNode& node) const {
    if (vendorID && node.properties.vendorID != *vendorID) return false;
    if (usage) {
        const std::vector<HIDUsage> pairs = HIDProperties::usagePairs(node);
        if (std::ranges::find(pairs, *usage) == pairs.end()) return false;
    }
    // Reaching this point means no named field failed; a rule that names neither field matches
    // nothing, rather than every node.
    return vendorID || usage;
}

bool HIDMatching::anyMatches(const std::vector<HIDMatching>& rules, const HidNode& node) {
    return std::ranges::any_of(rules, [&](const HIDMatching& rule) { return rule.matches(node); });
}

}  // namespace cobaltine
