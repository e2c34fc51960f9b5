/*
 * Holds the sorted entries of one profile and answers lookups and changes by linear search, where
 * the first entry with an id counts.
 */
#include "razer_device/ButtonTable.h"

#include <algorithm>

namespace cobaltine::razer {

ButtonTable::ButtonTable(std::uint8_t profile, std::vector<ButtonEntry> entries)
    : profile_(profile), entries_(std::move(entries)) {
    std::ranges::stable_sort(entries_, {}, &ButtonEntry::id);
}

std::optional<ButtonAction> ButtonTable::action(std::uint8_t id) const {
    const auto entry = std::ranges::find(entries_, id, &ButtonEntry::id);
    if (entry == entries_.end()) return std::nullopt;
    return entry->action;
}

ButtonTable ButtonTable::applying(const std::vector<ButtonEntry>& changes) const {
    // Works on a copy, so the original table stays usable for comparing or restoring. When two
    // changes name the same id, the later one wins.
    ButtonTable result = *this;
    for (const ButtonEntry& change : changes) {
        const auto entry = std::ranges::find(result.entries_, change.id, &ButtonEntry::id);
        if (entry != result.entries_.end()) entry->action = change.action;
    }
    return result;
}

}  // namespace cobaltine::razer
