#pragma once
// shrunkFont: the font a one-line text is drawn in at a width when it may shrink before it is
// shortened: its own font when the whole text fits; else the largest size, down to `smallest` of
// the font's size, at which it fits; the smallest such size when none does (the text is then
// shortened at that size).
#include <QFont>
#include <QString>

namespace cobaltine {

[[nodiscard]] QFont shrunkFont(const QString& text, const QFont& font, int width, qreal smallest);

// `font` at `scale` of its size, in points or in pixels as the font is given.
[[nodiscard]] QFont scaledFont(QFont font, qreal scale);

}  // namespace cobaltine
