/*
 * Builds the value and text pairs for the lift-off and polling choices, and the polling state that
 * a picked rate leads to.
 */
#include "app/cards/RateRowModels.h"

#include <algorithm>
#include <string>

#include "peripherals/EnumNames.h"

namespace cobaltine {

std::vector<std::pair<int, CardText>> liftOffOptions(const LiftOffState& liftOff) {
    std::vector<std::pair<int, CardText>> options;
    // Three heights get the values 0, 1 and 2, so a pick has to be read against the same list in
    // the same order.
    int position = 0;
    for (const auto height : liftOff.heights)
        options.emplace_back(position++, CardText::key("liftOff." + std::string(toText(height))));
    return options;
}

std::vector<std::pair<int, CardText>> pollingOptions(const PollingRate& polling,
                                                     RateLabels labels) {
    // Sorted in a local vector: offered as 1000, 125, 500, the rates are listed as 125, 500, 1000.
    std::vector<int> rates = polling.options();
    std::sort(rates.begin(), rates.end());
    std::vector<std::pair<int, CardText>> options;
    for (int rate : rates)
        options.emplace_back(rate, labels == RateLabels::hertz ? CardText::key("unit.hertz", rate)
                                                               : CardText::digits(rate));
    return options;
}

PollingRate choosingRate(const PollingRate& polling, int hertz) {
    // The rate is taken as given, without a check that it is among the offered ones.
    PollingRate chosen = polling;
    chosen.hertz = hertz;
    return chosen;
}

}  // namespace cobaltine
