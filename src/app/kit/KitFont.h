#pragma once
// The kit's fonts: the system font at a fixed size in points, a point being one device-independent
// pixel at the desktop's standard 96 dots per inch (so a user's larger font setting still scales
// them).
#include <QFont>

namespace cobaltine {

[[nodiscard]] QFont kitFont(qreal points, QFont::Weight weight = QFont::Normal);

}  // namespace cobaltine
