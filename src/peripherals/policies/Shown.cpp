/*
 * Picks one id from a list by trying an exact match, then a unique tail match, then the first
 * entry.
 */
#include "peripherals/policies/Shown.h"

#include <algorithm>
#include <iterator>

namespace cobaltine::Shown {

std::optional<std::string> choose(const std::vector<std::string>& ids,
                                  const std::optional<std::string>& selection,
                                  const std::string& legacyPrefix) {
    if (selection) {
        if (std::find(ids.begin(), ids.end(), *selection) != ids.end()) return selection;
        if (selection->starts_with(legacyPrefix)) {
            // With "usb." the selection "usb.12" gives ".12"; the dot keeps an id like "a.312"
            // from matching.
            const std::string tail = "." + selection->substr(legacyPrefix.size());
            std::vector<std::string> matches;
            std::copy_if(ids.begin(), ids.end(), std::back_inserter(matches),
                         [&](const std::string& id) { return id.ends_with(tail); });
            // Two ids with the same tail cannot tell which one was meant.
            if (matches.size() == 1) return matches.front();
        }
    }
    // Also reached when a saved selection matched no id or several.
    if (ids.empty()) return std::nullopt;
    return ids.front();
}

}  // namespace cobaltine::Shown
