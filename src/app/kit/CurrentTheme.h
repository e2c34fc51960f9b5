#pragma once
// The palette colours to draw with now: the scheme follows the application palette, which the
// shell sets from the user's appearance preference. Kit widgets read it at every painting, so an
// application palette change repaints them in the other scheme.
#include "app/kit/Theme.h"

namespace cobaltine {

[[nodiscard]] ColorScheme currentColorScheme();
[[nodiscard]] const Theme& currentTheme();

}  // namespace cobaltine
