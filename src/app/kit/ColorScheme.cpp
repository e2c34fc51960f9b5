/*
 * Turns a preference into a scheme, looking at the palette only when the preference is `system`.
 */
#include "app/kit/ColorScheme.h"

namespace cobaltine {

ColorScheme colorScheme(AppearancePreference preference, const QPalette& palette) {
    switch (preference) {
        case AppearancePreference::light:
            return ColorScheme::light;
        case AppearancePreference::dark:
            return ColorScheme::dark;
        case AppearancePreference::system:
            break;
    }
    // Compares the two colours instead of using a fixed threshold: window 0.2 with text 0.9 is
    // dark. Equal lightness counts as light.
    bool isDark = palette.color(QPalette::Active, QPalette::Window).lightnessF() <
                  palette.color(QPalette::Active, QPalette::WindowText).lightnessF();
    return isDark ? ColorScheme::dark : ColorScheme::light;
}

}  // namespace cobaltine
