/*
 * Resolves the theme from the application palette alone, by always passing `system`.
 */
#include "app/kit/CurrentTheme.h"

#include <QGuiApplication>

namespace cobaltine {

ColorScheme currentColorScheme() {
    return colorScheme(AppearancePreference::system, QGuiApplication::palette());
}

const Theme& currentTheme() {
    return Theme::of(currentColorScheme());
}

}  // namespace cobaltine
