#pragma once
// Lock: why the user may not change a setting now. Views show it next to the setting (its `name`
// is a stable text) and the store checks it before changing the setting.
#include <cstdint>
#include <optional>
#include <string>

#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

class Lock {
  public:
    enum class Case : std::uint8_t {
        checking,    // still to be probed, or to be probed again
        rejected,    // probing or a write showed that the device refuses it
        unproven,    // no change offered for a bounded setting, or no findings to go by
        unbounded,   // no change offered and the values are not bounded
        sideEffect,  // writing it changed other settings under the current version
        permission,  // writing it needs a system permission that is missing
    };

    static const Lock checking;
    static const Lock rejected;
    static const Lock unproven;
    static const Lock unbounded;
    static const Lock sideEffect;
    [[nodiscard]] static constexpr Lock permission(SystemPermission p) {
        return {Case::permission, p};
    }

    [[nodiscard]] constexpr Case kind() const { return kind_; }
    // The missing permission of a permission lock.
    [[nodiscard]] constexpr std::optional<SystemPermission> permissionNeeded() const {
        return permission_;
    }
    // "checking", ..., "permission.inputMonitoring".
    [[nodiscard]] std::string name() const;

    friend constexpr bool operator==(const Lock&, const Lock&) = default;

  private:
    constexpr Lock(Case kind, std::optional<SystemPermission> permission)
        : kind_(kind), permission_(permission) {}
    Case kind_;
    std::optional<SystemPermission> permission_;
};

inline constexpr Lock Lock::checking{Case::checking, std::nullopt};
inline constexpr Lock Lock::rejected{Case::rejected, std::nullopt};
inline constexpr Lock Lock::unproven{Case::unproven, std::nullopt};
inline constexpr Lock Lock::unbounded{Case::unbounded, std::nullopt};
inline constexpr Lock Lock::sideEffect{Case::sideEffect, std::nullopt};

}  // namespace cobaltine
