#pragma once
// The widgets of the panel's movable cards for the shown device, from the setting cards: the
// pointer card's rows are assembled here (DPI, stages, hold, polling, lift-off, each under its
// lock), the others are the cards of their own capability. A card the device lacks the state
// for is null.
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

// The rows of the pointer card in their order, each wrapped in its lock; empty when none apply.
[[nodiscard]] std::vector<QWidget*> pointerRows(const DeviceStore::Device& device,
                                                const SettingLocks& locks,
                                                const CardEnvironment& environment);

}  // namespace cobaltine
