// Arrival and departure: a freshly opened link takes the place of an earlier link of the same
// interface or is appended; a vanished link stays absent for a grace period, so that a device
// that only blinked away comes back in the same place.
#include <algorithm>
#include <utility>

#include "peripherals/policies/Refresh.h"
#include "runtime/Sleep.h"
#include "store/DeviceStore.h"

namespace cobaltine {

void DeviceStore::arrive(Link link) {
    const std::string id = link.device.id;
    deafen(link.candidate);
    forgetResolvedJournal(link.device);

    const auto& inputs = link.device.state.inputs;
    if (inputs && inputs->isSoftware() && inputs->arrangement())
        keyboards->attach(
            SoftwareKeyboards::Attached{link.candidate, link.device.connectionKey.text,
                                        *inputs->arrangement(), link.device.name},
            id);

    const auto& all = links.get();
    const auto old = std::find_if(all.begin(), all.end(), [&](const Link& other) {
        return isSameInterface(other.candidate, link.candidate);
    });
    link.absence.reset();
    if (old != all.end()) {
        // Back after a write that could not be read back: a different state means the change did
        // not stick.
        if (old->absence && old->absence->isAfterWrite && old->device.state != link.device.state)
            notices.change([&](auto& pending) { pending.insert_or_assign(id, "change.rejected"); });
        const auto index = static_cast<std::size_t>(old - all.begin());
        links.change([&](std::vector<Link>& entries) { entries[index] = link; });
    } else {
        links.change([&](std::vector<Link>& entries) { entries.push_back(link); });
    }

    pace();
    listen(link);
    reapplied.erase(id);
    silenced.erase(id);
    unanswered.erase(id);
    discover(id, true);
    reapply(id);
}

void DeviceStore::leave(const Link& link, bool isAfterWrite) {
    const auto& all = links.get();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Link& other) {
        return other.candidate == link.candidate;
    });
    if (found == all.end()) return;
    const auto index = static_cast<std::size_t>(found - all.begin());
    if (found->absence) {
        // Already absent: the flag can only turn on, and the grace period already runs.
        if (isAfterWrite && !found->absence->isAfterWrite)
            links.change(
                [&](std::vector<Link>& entries) { entries[index].absence->isAfterWrite = true; });
        return;
    }
    const Absence started = absence(isAfterWrite);
    links.change([&](std::vector<Link>& entries) { entries[index].absence = started; });
    const Link departed = links.get()[index];
    const std::string& id = departed.device.id;
    deafen(departed.candidate);
    // A software keyboard stays attached: a device the store cannot reach (asleep, out of reach,
    // a read that failed) keeps its nodes and its keymap, which switching off, an edit and the
    // quit still clear. It is detached as its candidate leaves the sources' lists (update()).
    probing.erase(id);
    if (notices.get().contains(id)) notices.change([&](auto& pending) { pending.erase(id); });
    spawn(services_.executor, endGrace(departed, started, tasks_.get_token()), tasks_.get_token());
    connect();
}

Task<void> DeviceStore::endGrace(Link link, Absence absence, std::stop_token token) {
    // Started after the store was gone: touch nothing of it.
    if (token.stop_requested()) co_return;
    const bool passed = co_await sleep(services_.executor, Seconds{Refresh::absence}, token);
    // Only the store's end cuts the grace short; then nothing here is left to do.
    if (!passed) co_return;
    // The link still holds this very absence: it did not come back, or came back and left again
    // (then a later absence decides).
    const auto holds = [&](const Link& other) {
        return other.candidate == link.candidate && other.absence &&
               other.absence->serial == absence.serial;
    };
    const auto& all = links.get();
    if (std::any_of(all.begin(), all.end(), holds))
        links.change([&](std::vector<Link>& entries) { std::erase_if(entries, holds); });
    publishIdle(link.device.name);
}

}  // namespace cobaltine
