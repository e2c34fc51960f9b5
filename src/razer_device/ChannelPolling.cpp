// The polling slots of high-frequency keyboards. Such a keyboard keeps its rate in the memory
// slot (the rate in use) and in one slot per onboard profile 1 to 6; a rate write changes both
// through the journal, so an interrupted write can be rolled back.
#include <algorithm>

#include "razer_device/Channel.h"

namespace cobaltine::razer {

Result<PollingSlot> Channel::activePolling() {
    if (!isKeyboard_) return fail(PeripheralError::notSupported);
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    if (!*active) return fail(PeripheralError::notSupported);
    const auto slot = PollingSlot::ofProfile(**active);
    if (!slot) return fail(PeripheralError::notSupported);
    const auto stored = storedProfiles();
    if (!stored) return fail(stored.error());
    if (!*stored || std::ranges::find(**stored, **active) == (*stored)->end())
        return fail(PeripheralError::notSupported);
    return *slot;
}

Status Channel::setPolling(const Bytes& code) {
    const auto profileSlot = activePolling();
    if (!profileSlot) return fail(profileSlot.error());
    std::vector<Step> steps;
    for (const PollingSlot slot : {PollingSlot::memory, *profileSlot}) {
        const auto current = send(slot.read());
        if (!current) return fail(current.error());
        if (*current != code) steps.push_back(step(slot, code));
    }
    if (steps.empty()) return ok();
    auto store = memory();
    if (!store) return fail(store.error());
    return store->transaction(steps);
}

Status Channel::rewritePolling() {
    const auto profileSlot = activePolling();
    if (!profileSlot) return fail(profileSlot.error());
    for (const PollingSlot slot : {PollingSlot::memory, *profileSlot}) {
        auto store = memory();
        if (!store) return fail(store.error());
        const Step rewrite = step(slot, {});
        const auto secured = store->open(slot.region(), rewrite.read);
        if (!secured) return fail(secured.error());
        const auto current = rewrite.read();
        if (!current) return fail(current.error());
        if (!PollingSlot::isValid(*current)) return fail(PeripheralError::notSupported);
        const Status written =
            secured->write<Bytes>(*current, *current, slot.region(), rewrite.write, rewrite.read);
        if (!written) return written;
    }
    return ok();
}

}  // namespace cobaltine::razer
