#pragma once
// Means: whether writing a setting (or receiving a device's notices) can work now, or first
// needs a system permission.
#include <optional>

#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

class Means {
  public:
    [[nodiscard]] static constexpr Means available() { return Means(std::nullopt); }
    [[nodiscard]] static constexpr Means needs(SystemPermission permission) {
        return Means(permission);
    }

    [[nodiscard]] constexpr bool isAvailable() const { return !needed_.has_value(); }
    // The permission that is missing, none when the means are available.
    [[nodiscard]] constexpr std::optional<SystemPermission> needed() const { return needed_; }

    friend constexpr bool operator==(const Means&, const Means&) = default;

  private:
    constexpr explicit Means(std::optional<SystemPermission> needed) : needed_(needed) {}
    std::optional<SystemPermission> needed_;
};

}  // namespace cobaltine
