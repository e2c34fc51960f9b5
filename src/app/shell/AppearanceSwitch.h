#pragma once
// AppearanceSwitch: puts the user's appearance on the application. `system` gives back the style
// and palette the desktop gave the application at start; light and dark use the Fusion style
// with a light or a dark palette, so every widget and the kit's colour scheme follow. In each the
// palette's highlight is the kit's accent (withAccentHighlight).
#include <QPalette>
#include <QString>

#include "app/kit/AppearancePreference.h"

namespace cobaltine {

class AppearanceSwitch {
  public:
    // Remembers the desktop's style and palette; made once the application exists.
    AppearanceSwitch();

    void apply(AppearancePreference appearance) const;

    // The palette the desktop gave the application, as it was before any appearance was applied.
    [[nodiscard]] const QPalette& desktopPalette() const { return desktopPalette_; }

    [[nodiscard]] static QPalette lightPalette();
    [[nodiscard]] static QPalette darkPalette();

  private:
    QString desktopStyle_;
    QPalette desktopPalette_;
};

}  // namespace cobaltine
