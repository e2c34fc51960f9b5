/*
 * Puts one unit's names into a shared store by adding a prefix to each. Looking up an original
 * tries the current prefix first and then the former ones, and storing makes that same lookup
 * first; new originals and journals use the current prefix alone. Without a store, reads find
 * nothing and writes report false.
 */
#include "peripherals/files/UnitOriginals.h"

#include <fmt/format.h>

namespace cobaltine {

// Members are initialised in the order the class declares them, so `prefix_` is formatted from
// `unit` before `unit_` moves it away.
UnitOriginals::UnitOriginals(std::shared_ptr<OriginalStore> store, std::string_view family,
                             UnitKey unit, std::vector<std::string> formerly)
    : store_(std::move(store)),
      prefix_(fmt::format("{}-{}-", family, unit.text())),
      formerly_(std::move(formerly)),
      unit_(std::move(unit)) {}

std::optional<Bytes> UnitOriginals::original(std::string_view name) const {
    if (!store_) return std::nullopt;
    if (auto bytes = store_->original(prefix_ + std::string(name))) return bytes;
    for (const std::string& former : formerly_)
        if (auto bytes = store_->original(former + std::string(name))) return bytes;
    return std::nullopt;
}

std::optional<std::set<std::string>> UnitOriginals::namesStarting(std::string_view start) const {
    if (!store_) return std::set<std::string>{};
    std::vector<std::string_view> prefixes{prefix_};
    prefixes.insert(prefixes.end(), formerly_.begin(), formerly_.end());
    std::set<std::string> names;
    for (const std::string_view prefix : prefixes) {
        const auto found = store_->namesStarting(std::string(prefix) + std::string(start));
        // One failed listing fails the whole, so a partial set is never taken for the complete
        // one.
        if (!found) return std::nullopt;
        for (const std::string& name : *found)
            names.insert(name.substr(prefix.size()));
    }
    return names;
}

bool UnitOriginals::keep(ByteView bytes, std::string_view name) {
    if (!store_) return false;
    // An original already kept, even under a former prefix, is not written again; only sizes are
    // compared.
    if (const auto existing = original(name)) return existing->size() == bytes.size();
    return store_->keep(bytes, prefix_ + std::string(name));
}

std::optional<Bytes> UnitOriginals::journal(std::string_view name) const {
    if (!store_) return std::nullopt;
    return store_->journal(prefix_ + std::string(name));
}

bool UnitOriginals::setJournal(std::optional<ByteView> bytes, std::string_view name) {
    if (!store_) return false;
    return store_->setJournal(bytes, prefix_ + std::string(name));
}

}  // namespace cobaltine
