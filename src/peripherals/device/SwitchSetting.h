#pragma once
// Key and button switch settings (debounce times, the Windows-key lock).
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class SwitchSetting { debounce, debouncePress, debounceRelease, winLock };

template <>
struct EnumNames<SwitchSetting> {
    static constexpr std::array cases{
        NamedCase{SwitchSetting::debounce, "debounce"},
        NamedCase{SwitchSetting::debouncePress, "debouncePress"},
        NamedCase{SwitchSetting::debounceRelease, "debounceRelease"},
        NamedCase{SwitchSetting::winLock, "winLock"},
    };
};

}  // namespace cobaltine
