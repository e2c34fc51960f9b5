#pragma once
// The appearance the application is drawn in, resolved from the user's preference and, when the
// preference follows the desktop, from the application palette.
#include <QPalette>

#include "app/kit/AppearancePreference.h"

namespace cobaltine {

enum class ColorScheme { light, dark };

// A forced preference decides alone; `system` reads the palette the desktop gave the
// application: dark when its window colour is darker than its text colour.
[[nodiscard]] ColorScheme colorScheme(AppearancePreference preference, const QPalette& palette);

}  // namespace cobaltine
