#pragma once
// CardFrames: the last laid-out frame of each movable card in the card column, by card. A plain
// object nobody observes: recording a frame never renders the panel again. Frames of cards no
// longer shown stay.
#include <QRectF>
#include <map>

#include "app/state/PanelCard.h"

namespace cobaltine {

struct CardFrames {
    std::map<PanelCard, QRectF> byCard;
};

}  // namespace cobaltine
