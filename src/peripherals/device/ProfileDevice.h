/*
 * Interface through which a device's on-board profiles are read and then activated, created or
 * deleted by number; a successful read may still hold no profile state.
 */
#pragma once
// ProfileDevice: on-board profiles.
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/device/ProfileState.h"

namespace cobaltine {

class ProfileDevice {
  public:
    virtual ~ProfileDevice() = default;

    [[nodiscard]] virtual Result<std::optional<ProfileState>> profileState() = 0;
    [[nodiscard]] virtual Status activateProfile(int profile) = 0;
    [[nodiscard]] virtual Status createProfile(int profile) = 0;
    [[nodiscard]] virtual Status deleteProfile(int profile) = 0;
};

}  // namespace cobaltine
