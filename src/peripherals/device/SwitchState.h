#pragma once
// SwitchState: a device's switch settings as read (debounce times, the Windows-key lock); a
// setting the device does not have is absent.
#include <map>

#include "peripherals/device/Adjustable.h"
#include "peripherals/device/SwitchSetting.h"

namespace cobaltine {

struct SwitchState {
    SwitchState() = default;
    explicit SwitchState(std::map<SwitchSetting, Adjustable> settings)
        : settings(std::move(settings)) {}

    std::map<SwitchSetting, Adjustable> settings;

    [[nodiscard]] bool isEmpty() const { return settings.empty(); }
    friend bool operator==(const SwitchState&, const SwitchState&) = default;
};

}  // namespace cobaltine
