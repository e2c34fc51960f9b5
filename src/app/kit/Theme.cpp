/*
 * Builds both palettes as function-local statics and returns references to them. A reference stays
 * valid but belongs to one scheme, so after a switch the caller has to ask again.
 */
#include "app/kit/Theme.h"

namespace cobaltine {

namespace {

QColor grey(float white, float alpha = 1) {
    return QColor::fromRgbF(white, white, white, alpha);
}

QColor rgb(float red, float green, float blue) {
    return QColor::fromRgbF(red, green, blue);
}

// One colour shared by three entries, so changing it alters the light accent and the filled areas
// of both schemes.
const QColor& accentLight() {
    static const QColor color = rgb(0.847f, 0.125f, 0.102f);
    return color;
}

}  // namespace

const Theme& Theme::of(ColorScheme scheme) {
    // The initializers must follow the order of the fields in `Theme`; a field left out would
    // become an invalid colour.
    static const Theme light{
        .background = grey(0.96f),
        .sidebar = grey(0.915f),
        .cardFill = grey(0, 0.045f),
        .cardStroke = grey(0, 0.06f),
        .track = grey(0, 0.08f),
        .chip = QColor(Qt::white),
        .secondary = grey(0.37f),
        .accent = accentLight(),
        .accentFill = accentLight(),
        .lanternly = rgb(0.6f, 0, 0),
        .positive = rgb(0.18f, 0.612f, 0.333f),
    };
    // Translucent entries are white here, to lighten what lies below: `cardFill` over `background`
    // gives 0.123 * 0.93 + 0.07, about 0.184.
    static const Theme dark{
        .background = grey(0.123f),
        .sidebar = grey(0.163f),
        .cardFill = grey(1, 0.07f),
        .cardStroke = grey(1, 0.08f),
        .track = grey(1, 0.12f),
        .chip = grey(1, 0.16f),
        .secondary = grey(0.65f),
        .accent = rgb(1.0f, 0.42f, 0.388f),
        .accentFill = accentLight(),
        .lanternly = grey(0.65f),
        .positive = rgb(0.361f, 0.839f, 0.545f),
    };
    return scheme == ColorScheme::dark ? dark : light;
}

}  // namespace cobaltine
