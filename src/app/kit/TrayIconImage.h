#pragma once
// The tray icon's square image: the mouse glyph filling the square's height, drawn anew for each
// size a tray host may ask for, with the body's and the wheel's edges on whole pixels so that it
// stays sharp at the panels' 16, 22 and 24 pixels. A charging glyph has a yellow wheel. A tray
// host shows no text beside its icon (a StatusNotifierItem is square), so the percent texts of
// the batteries go into the tooltip instead (TrayToolTip).
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <array>

namespace cobaltine {

// The sizes drawn, in pixels: the panels' usual 16 to 24, and more for scaled screens.
inline constexpr std::array trayIconSizes{16, 22, 24, 32, 48, 64};

// Where the glyph's parts fall on a square of `pixels`, in whole pixels.
struct TrayGlyphGeometry {
    QRect body;   // the capsule
    QRect wheel;  // the circle cut out of it

    [[nodiscard]] static TrayGlyphGeometry of(int pixels);
};

[[nodiscard]] QImage trayIconImage(int pixels, bool charging, const QColor& label);

// Every size of `trayIconSizes` in one icon, for the host to choose from.
[[nodiscard]] QIcon trayIcon(bool charging, const QColor& label);

}  // namespace cobaltine
