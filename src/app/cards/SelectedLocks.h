#pragma once
// The locks of the selected device, computed at every redraw from its state, its findings and the
// application's version; with no device selected nothing is locked.
#include <optional>
#include <string_view>

#include "app/cards/SettingLocks.h"
#include "peripherals/device/DeviceState.h"

namespace cobaltine {

[[nodiscard]] inline SettingLocks settingLocks(const DeviceState* selected,
                                               const std::optional<Findings>& findings,
                                               std::string_view version) {
    if (selected == nullptr) return {};
    return selected->locks(findings, version);
}

}  // namespace cobaltine
