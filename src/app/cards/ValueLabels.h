#pragma once
// The texts of setting values by unit, shared by the setting cards, the lighting editor and the
// audio card.
#include "app/cards/CardText.h"
#include "peripherals/device/Adjustable.h"

namespace cobaltine {

// One value of `choice` as text: the standard value of a level or toggle as "default", a portion
// of the upper bound as a percentage, and the other units with their unit text.
[[nodiscard]] CardText adjustableLabel(int value, const Adjustable& choice);

// A duration in whole seconds: in hours when it is a whole number of hours (0 included), else in
// minutes when a whole number of minutes, else in seconds.
[[nodiscard]] CardText durationLabel(int seconds);

}  // namespace cobaltine
