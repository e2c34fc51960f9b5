/*
 * Makes a wrapping 12-point label without a parent, which the caller has to place.
 */
#include "app/kit/SecondaryText.h"

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"

namespace cobaltine {

KitLabel* secondaryText(const QString& text) {
    return new KitLabel(text, kitFont(12), KitLabel::Fit::wrap, KitLabel::secondary);
}

}  // namespace cobaltine
