#pragma once
// The widgets of the panel's movable cards for the shown device, from the setting cards: the
// pointer card's rows are assembled by `PanelPointerCard`, the others are the cards of their own
// capability. Each card comes with the update that shows the device's new values in place, so
// a redraw keeps what the user is doing in it (a held slider, the chosen zone, a draft). A card
// the device lacks the state for has no widget.
#include <functional>
#include <map>
#include <string>

#include "app/cards/CardEnvironment.h"
#include "app/panel/PanelView.h"
#include "peripherals/device/LightEffect.h"

namespace cobaltine {

// `effects` gives the lighting effect to show per zone id for a device id.
[[nodiscard]] PanelView::CardBuilder panelCards(
    CardEnvironment environment,
    std::function<std::map<int, LightEffect>(const std::string& id)> effects);

}  // namespace cobaltine
