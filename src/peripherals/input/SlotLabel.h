/*
 * Lists the control kinds a slot can have and pairs each with a text. The EnumNames specialisation
 * is the bridge between the two, spelled exactly as the enumerators and in the same order.
 */
#pragma once
// What kind of control a slot is; its text is what display names are made from.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

// No value is written out, so an enumerator put in the middle shifts the numbers of those after
// it, and with them the std::hash of SlotName.
enum class SlotLabel {
    left,
    right,
    wheelClick,
    scrollUp,
    scrollDown,
    tiltLeft,
    tiltRight,
    dpiUp,
    dpiDown,
    dpiCycle,
    topExtra,
    behindWheel1,
    behindWheel2,
    profile,
    back,
    forward,
    side,
    streamDeck,
    key,
    action,
};

template <>
struct EnumNames<SlotLabel> {
    // The array's length is deduced from its entries, so a new enumerator needs its case added
    // here by hand.
    static constexpr std::array cases{
        NamedCase{SlotLabel::left, "left"},
        NamedCase{SlotLabel::right, "right"},
        NamedCase{SlotLabel::wheelClick, "wheelClick"},
        NamedCase{SlotLabel::scrollUp, "scrollUp"},
        NamedCase{SlotLabel::scrollDown, "scrollDown"},
        NamedCase{SlotLabel::tiltLeft, "tiltLeft"},
        NamedCase{SlotLabel::tiltRight, "tiltRight"},
        NamedCase{SlotLabel::dpiUp, "dpiUp"},
        NamedCase{SlotLabel::dpiDown, "dpiDown"},
        NamedCase{SlotLabel::dpiCycle, "dpiCycle"},
        NamedCase{SlotLabel::topExtra, "topExtra"},
        NamedCase{SlotLabel::behindWheel1, "behindWheel1"},
        NamedCase{SlotLabel::behindWheel2, "behindWheel2"},
        NamedCase{SlotLabel::profile, "profile"},
        NamedCase{SlotLabel::back, "back"},
        NamedCase{SlotLabel::forward, "forward"},
        NamedCase{SlotLabel::side, "side"},
        NamedCase{SlotLabel::streamDeck, "streamDeck"},
        NamedCase{SlotLabel::key, "key"},
        NamedCase{SlotLabel::action, "action"},
    };
};

}  // namespace cobaltine
