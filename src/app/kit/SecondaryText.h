#pragma once
// secondaryText: a card's explanatory text: 12-point, wrapping, in the palette's secondary colour.
#include <QString>

namespace cobaltine {

class KitLabel;

[[nodiscard]] KitLabel* secondaryText(const QString& text);

}  // namespace cobaltine
