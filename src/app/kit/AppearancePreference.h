#pragma once
// The appearance the user asks for in the general settings (stored under "appearance"): follow
// the desktop, or force light or dark. The preferences keep it as their `Appearance`.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class AppearancePreference { system, light, dark };

template <>
struct EnumNames<AppearancePreference> {
    static constexpr std::array cases{NamedCase{AppearancePreference::system, "system"},
                                      NamedCase{AppearancePreference::light, "light"},
                                      NamedCase{AppearancePreference::dark, "dark"}};
};

}  // namespace cobaltine
