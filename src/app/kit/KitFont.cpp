/*
 * Derives fonts from the application's, scaling sizes by 72/96, so 12 becomes 9.
 */
#include "app/kit/KitFont.h"

#include <QApplication>

namespace cobaltine {

QFont kitFont(qreal points, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPointSizeF(points * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

}  // namespace cobaltine
