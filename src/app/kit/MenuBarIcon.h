#pragma once
// The tray icon's image: the mouse glyph (18 points square), then the battery levels in columns
// of two, right-aligned, each column as wide as its widest text plus 4; or, with one battery, its
// percent after the glyph (a tray icon shows no title of its own, so the title is drawn into the
// image). Drawn in the label colour of the scheme; a charging glyph has a yellow wheel.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <optional>
#include <vector>

#include "app/kit/Icon.h"

namespace cobaltine {

struct MenuBarIconLayout {
    struct Text {
        QString text;
        // The text's lower-left corner, in points with y growing upwards from the image's
        // bottom edge.
        QPointF origin;
        qreal width = 0;
    };

    QSizeF size;              // in points
    std::vector<Text> texts;  // the level texts, column by column, upper text first
    std::optional<Text> title;
};

inline constexpr qreal menuBarIconHeight = 18;
inline constexpr qreal menuBarColumnGap = 4;

[[nodiscard]] QFont menuBarLevelFont();
[[nodiscard]] QFont menuBarTitleFont();

// Where everything goes, with text widths from the fonts above.
[[nodiscard]] MenuBarIconLayout menuBarIconLayout(const std::vector<QString>& levels,
                                                  const QString& title);

// The mouse glyph as designed on a square of 100 units, y growing downwards: a capsule body with
// the wheel, a circle, cut out of it. Every size of the icon is drawn from these.
inline constexpr qreal mouseGlyphDesignSize = 100;
inline constexpr QRectF mouseGlyphBody{22, 6, 56, 88};
inline constexpr qreal mouseGlyphBodyRadius = 28;
inline constexpr QRectF mouseGlyphWheel{31, 22, 20, 20};

// The mouse: a rounded body with the wheel cut out (even-odd), in image coordinates (y down).
[[nodiscard]] QPainterPath menuBarGlyph();
[[nodiscard]] QRectF menuBarWheel();

// The colour tray text and glyphs are drawn in for a dark or a light scheme.
[[nodiscard]] QColor menuBarLabelColor(bool isDark);
// The colour of a charging glyph's wheel: the system's yellow.
[[nodiscard]] QColor menuBarChargingColor();

[[nodiscard]] QImage menuBarIcon(bool charging, const std::vector<QString>& levels,
                                 const QString& title, const QColor& label, qreal devicePixelRatio);

}  // namespace cobaltine
