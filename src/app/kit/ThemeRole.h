#pragma once
// followTheme: keeps one palette role of a widget at a colour of the current theme. A role that a
// widget sets for itself no longer follows the application palette, so a colour taken from the
// theme once stays that scheme's after the appearance is switched while running (a light page
// under dark text). The role is set now and again at every application palette change.
#include <QColor>
#include <QPalette>

#include "app/kit/Theme.h"

class QWidget;

namespace cobaltine {

// The member of the theme to draw with, such as `&Theme::background`.
using ThemeColour = QColor Theme::*;

void followTheme(QWidget* widget, QPalette::ColorRole role, ThemeColour colour);

}  // namespace cobaltine
