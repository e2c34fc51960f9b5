/*
 * Works out what an action on a host would lead to, using only the reported hosts and supported
 * actions. Conditions common to all actions are checked first, then the switch applies those of
 * the action asked for.
 */
#include "peripherals/device/HostState.h"

#include <algorithm>

namespace cobaltine {

std::optional<HostConsequence> HostState::consequence(HostAction action, const HostID& host) const {
    if (!actions.contains(action)) return std::nullopt;
    // With no host marked, or two, the isThis tests below could not tell this computer from the
    // others.
    if (std::count_if(hosts.begin(), hosts.end(), [](const Host& h) { return h.isThis; }) != 1)
        return std::nullopt;
    const auto target =
        std::find_if(hosts.begin(), hosts.end(), [&](const Host& h) { return h.id == host; });
    if (target == hosts.end()) return std::nullopt;
    const Host& t = *target;

    switch (action) {
        case HostAction::switchTo:
            if (t.isThis) return std::nullopt;
            return HostConsequence::leavesThisComputer;
        case HostAction::connect: {
            if (t.isThis || t.isConnected) return std::nullopt;
            // The device is connected to one other host at a time.
            const bool otherConnected = std::any_of(hosts.begin(), hosts.end(), [](const Host& h) {
                return !h.isThis && h.isConnected;
            });
            // The target is not connected at this point, so a hit is a different host, which has
            // to be disconnected first.
            if (otherConnected) return std::nullopt;
            return HostConsequence::none;
        }
        case HostAction::disconnect:
            if (!t.isThis && t.isConnected) return HostConsequence::none;
            return std::nullopt;
        case HostAction::remove:
            if (t.isThis) return std::nullopt;
            return HostConsequence::forgetsHost;
    }
    return std::nullopt;
}

}  // namespace cobaltine
