#pragma once
// The locks of the selected device's settings, as the cards look them up: a key without an entry
// has no lock.
#include <map>
#include <optional>

#include "peripherals/device/Stored.h"
#include "peripherals/policies/Lock.h"

namespace cobaltine {

using SettingLocks = std::map<Stored, Lock>;

[[nodiscard]] inline std::optional<Lock> lockOf(const SettingLocks& locks, const Stored& key) {
    const auto found = locks.find(key);
    if (found == locks.end()) return std::nullopt;
    return found->second;
}

}  // namespace cobaltine
