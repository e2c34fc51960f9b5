#pragma once
// The locks of the selected device's settings, computed at every redraw; with no device selected
// nothing is locked. A key without an entry has no lock.
#include <map>
#include <optional>
#include <string_view>

#include "peripherals/device/DeviceState.h"

namespace cobaltine {

using SettingLocks = std::map<Stored, Lock>;

[[nodiscard]] inline SettingLocks settingLocks(const DeviceState* selected,
                                               const std::optional<Findings>& findings,
                                               std::string_view version) {
    if (selected == nullptr) return {};
    return selected->locks(findings, version);
}

[[nodiscard]] inline std::optional<Lock> lockOf(const SettingLocks& locks, const Stored& key) {
    const auto found = locks.find(key);
    if (found == locks.end()) return std::nullopt;
    return found->second;
}

}  // namespace cobaltine
