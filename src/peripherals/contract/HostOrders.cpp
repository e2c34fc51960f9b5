/*
 * Brackets one host order with two calls of hostState(): the first is compared with the accepted
 * consequence, the second is searched for the host by its id. An error from either reading or from
 * the send ends the call at once, so an error does not by itself mean that nothing was sent.
 */
#include "peripherals/contract/HostOrders.h"

#include <algorithm>

namespace cobaltine {

Status perform(HostDevice& device, HostAction action, const HostID& host,
               HostConsequence accepted) {
    const auto before = device.hostState();
    if (!before) return fail(before.error());
    // hostState() can succeed and still hold no state, which is refused like a changed
    // consequence.
    if (!*before || (*before)->consequence(action, host) != accepted)
        return fail(PeripheralError::invalidValue);

    if (auto sent = device.performHost(HostOrder{action, host}); !sent) return sent;
    // The device has left this computer: nothing can be read back.
    if (action == HostAction::switchTo) return ok();

    const auto after = device.hostState();
    if (!after) return fail(after.error());
    const Host* listed = nullptr;
    if (*after) {
        const auto& hosts = (*after)->hosts;
        const auto it =
            std::find_if(hosts.begin(), hosts.end(), [&](const Host& h) { return h.id == host; });
        if (it != hosts.end()) listed = &*it;
    }
    bool verified = false;
    switch (action) {
        case HostAction::connect:
            verified = listed && listed->isConnected;
            break;
        case HostAction::disconnect:
            verified = listed && !listed->isConnected;
            break;
        case HostAction::remove:
            verified = listed == nullptr;
            break;
        case HostAction::switchTo:
            verified = true;
            break;
    }
    return verified ? ok() : fail(PeripheralError::unverified);
}

}  // namespace cobaltine
