/*
 * Keeps keyboard type codes in an ordered map, with lookups and changes taking the same mutex; the
 * transparent comparison lets a string_view be looked up without building a string first.
 */
#include "peripherals/input/KeyboardTypeEntries.h"

namespace cobaltine {

std::optional<int> KeyboardTypeEntries::code(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    const auto it = codes_.find(key);
    return it == codes_.end() ? std::nullopt : std::optional<int>(it->second);
}

void KeyboardTypeEntries::store(std::string_view key, std::optional<int> code) {
    const std::lock_guard lock(mutex_);
    if (code)
        codes_.insert_or_assign(std::string(key), *code);
    else if (const auto it = codes_.find(key); it != codes_.end())
        codes_.erase(it);
}

}  // namespace cobaltine
