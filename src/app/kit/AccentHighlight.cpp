/*
 * Recolours a copy of the given palette and returns it, so the caller's own palette is unchanged
 * until it applies the result.
 */
#include "app/kit/AccentHighlight.h"

#include "app/kit/Theme.h"

namespace cobaltine {

QPalette withAccentHighlight(QPalette palette) {
    const QColor accent = Theme::of(ColorScheme::light).accentFill;
    // Compared before the loop below overwrites the active highlight; afterwards a disabled colour
    // that had merely equalled the old one would look like its own.
    const bool disabledIsItsOwn = palette.color(QPalette::Disabled, QPalette::Highlight) !=
                                  palette.color(QPalette::Active, QPalette::Highlight);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    if (!disabledIsItsOwn) {
        palette.setColor(QPalette::Disabled, QPalette::Highlight, accent);
        palette.setColor(QPalette::Disabled, QPalette::HighlightedText, Qt::white);
    }
    return palette;
}

}  // namespace cobaltine
