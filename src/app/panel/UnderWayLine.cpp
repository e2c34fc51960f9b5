/*
 * Makes the wrapped, secondary-coloured line; it has no parent until the caller's layout adopts
 * it.
 */
#include "app/panel/UnderWayLine.h"

#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"

namespace cobaltine {

KitLabel* underWayLine(const QFont& font) {
    return new KitLabel(cobaltine::tr("device.actionUnderWay"), font, KitLabel::Fit::wrap,
                        KitLabel::Colour(&KitLabel::secondary));
}

}  // namespace cobaltine
