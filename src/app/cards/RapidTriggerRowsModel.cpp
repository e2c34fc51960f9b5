#include "app/cards/RapidTriggerRowsModel.h"

#include <algorithm>

namespace cobaltine {

std::vector<RapidTriggerRowsModel::Slider> RapidTriggerRowsModel::sliders() const {
    if (!trigger.isOn) return {};
    if (!trigger.release) return {{Direction::press, "keyboard.sensitivity", trigger.tenths}};
    return {{Direction::press, "keyboard.sensitivity.press", trigger.tenths},
            {Direction::release, "keyboard.sensitivity.release", *trigger.release}};
}

RapidTrigger RapidTriggerRowsModel::toggled(bool isOn) const {
    // At least the lower bound, at most the upper one, in this order, so an inverted range read
    // from a device gives its upper bound rather than undefined behaviour.
    const int tenths = std::min(std::max(trigger.tenths, sensitivity.lower), sensitivity.upper);
    return {isOn, tenths, trigger.release};
}

RapidTrigger RapidTriggerRowsModel::moved(Direction direction, int tenths) const {
    RapidTrigger next = trigger;
    if (direction == Direction::press)
        next.tenths = tenths;
    else
        next.release = tenths;
    return next;
}

}  // namespace cobaltine
