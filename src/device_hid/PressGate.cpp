/*
 * Remembers in swallowed_ which buttons went down while assigned, so later events follow that down
 * and not the current assignment.
 */
#include "device_hid/PressGate.h"

#include "peripherals/policies/SoftwareButtons.h"

namespace cobaltine {

PressGate::Verdict PressGate::judge(int button, int value, const std::set<int>& assigned) {
    if (value == 1) {
        if (!SoftwareButtons::isSwallowed(button, assigned)) {
            // Drops a mark left by a press whose up never arrived.
            swallowed_.erase(button);
            return Verdict::pass;
        }
        swallowed_.insert(button);
        return Verdict::perform;
    }
    // Read before the erase, so the up that ends a swallowed press is itself swallowed; a repeat
    // keeps the mark.
    const bool isSwallowedPress = swallowed_.contains(button);
    if (value == 0) swallowed_.erase(button);
    return isSwallowedPress ? Verdict::swallow : Verdict::pass;
}

}  // namespace cobaltine
