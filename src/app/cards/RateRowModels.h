#pragma once
// The choices of the lift-off and polling rows: one option per offered height (by position) or
// per offered rate (ascending), with its text.
#include <utility>
#include <vector>

#include "app/cards/CardText.h"
#include "peripherals/device/LiftOffState.h"
#include "peripherals/device/PollingRate.h"

namespace cobaltine {

// Value: the height's position in the device's list ("liftOff." and the height's name).
[[nodiscard]] std::vector<std::pair<int, CardText>> liftOffOptions(const LiftOffState& liftOff);

// Value: the rate in hertz; labelled with "unit.hertz", or as bare digits.
enum class RateLabels { hertz, digits };
[[nodiscard]] std::vector<std::pair<int, CardText>> pollingOptions(const PollingRate& polling,
                                                                   RateLabels labels);
// The rate to write for a choice: the same offered and listed rates, the chosen one current.
[[nodiscard]] PollingRate choosingRate(const PollingRate& polling, int hertz);

}  // namespace cobaltine
