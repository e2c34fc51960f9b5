#pragma once
// Theme: the application's palette, eleven named colours that every screen draws with instead of
// fixed colour values, one set for each colour scheme. `accentFill` is the same in both.
#include <QColor>

#include "app/kit/ColorScheme.h"

namespace cobaltine {

struct Theme {
    QColor background;  // the main window's content and the panel
    QColor sidebar;     // the main window's sidebar
    QColor cardFill;    // cards, device list rows, footer buttons
    QColor cardStroke;  // card borders, colour swatches and wells
    QColor track;       // the track behind a segmented choice
    QColor chip;        // the selected segment; an accent toggle's off state
    QColor secondary;   // secondary text and glyphs
    QColor accent;      // accent text and marks
    QColor accentFill;  // filled accent areas: `accent`'s light value in both schemes
    QColor lanternly;   // the sister brand's link
    QColor positive;    // the battery glyph's fill

    // The colours of one scheme, built on first use and kept for the whole run.
    [[nodiscard]] static const Theme& of(ColorScheme scheme);
};

}  // namespace cobaltine
