#pragma once
// PanelCard: the movable cards of the menu-bar panel. Declaration order is the panel's default
// order; the raw values are what "panel.cards" stores.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class PanelCard { pointer, keyboard, analog, audio, lighting, wheel, sensor, receiver, power };

template <>
struct EnumNames<PanelCard> {
    static constexpr std::array cases{
        NamedCase{PanelCard::pointer, "pointer"},   NamedCase{PanelCard::keyboard, "keyboard"},
        NamedCase{PanelCard::analog, "analog"},     NamedCase{PanelCard::audio, "audio"},
        NamedCase{PanelCard::lighting, "lighting"}, NamedCase{PanelCard::wheel, "wheel"},
        NamedCase{PanelCard::sensor, "sensor"},     NamedCase{PanelCard::receiver, "receiver"},
        NamedCase{PanelCard::power, "power"},
    };
};

}  // namespace cobaltine
