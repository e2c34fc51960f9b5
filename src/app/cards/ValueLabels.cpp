/*
 * Chooses the text for a setting's value from its unit: a localization key, mostly with a number,
 * or bare digits. Seconds pass on to durationLabel, which picks the largest unit that divides them
 * evenly.
 */
#include "app/cards/ValueLabels.h"

#include <cmath>

namespace cobaltine {

CardText adjustableLabel(int value, const Adjustable& choice) {
    switch (choice.unit) {
        case Adjustable::Unit::level:
        case Adjustable::Unit::toggle:
            if (choice.standard == value) return CardText::key("sensor.surface.default");
            return CardText::digits(value);
        case Adjustable::Unit::portion: {
            const int upper = choice.bounds().upper;
            // An upper bound below 2 divides by 1, which rules out division by zero. With an upper
            // bound of 255, 128 gives 50.2 and so 50 percent.
            const double divisor = upper >= 2 ? upper : 1;
            // std::round takes halves away from zero.
            const auto percent = static_cast<long long>(std::round(value * 100.0 / divisor));
            return CardText::key("unit.percent", percent);
        }
        case Adjustable::Unit::percent:
            return CardText::key("unit.percent", value);
        case Adjustable::Unit::milliseconds:
            return CardText::key("unit.milliseconds", value);
        case Adjustable::Unit::seconds:
            return durationLabel(value);
        case Adjustable::Unit::degrees:
            return CardText::key("unit.degrees", value);
    }
    // Reached by a unit that has no case above.
    return CardText::digits(value);
}

CardText durationLabel(int seconds) {
    // The larger unit is tested first: 7200 gives 2 hours, 5400 gives 90 minutes, 90 stays in
    // seconds, and 0 gives 0 hours.
    if (seconds % 3600 == 0) return CardText::key("unit.hours", seconds / 3600);
    if (seconds % 60 == 0) return CardText::key("unit.minutes", seconds / 60);
    return CardText::key("unit.seconds", seconds);
}

}  // namespace cobaltine
