// The host slots of a multi-host Logitech mouse: reading them and switching to another.
#include <fmt/format.h>

#include <algorithm>

#include "logitech_device/LogitechMouse.h"
#include "peripherals/RepairedUTF8.h"

namespace cobaltine::logitech {

namespace {

constexpr int hostAttempts = 2;
constexpr std::size_t namePart = 14;  // name bytes one reply carries

}  // namespace

// Collects the name in parts, asking each time from the offset reached so far. A name of 20 bytes
// takes 14 from offset 0, then 6 from offset 14. If a part is not available, the bytes already
// collected are used.
Result<std::optional<std::string>> LogitechMouse::hostName(std::uint8_t slot, int length) {
    Bytes collected;
    while (collected.size() < static_cast<std::size_t>(length)) {
        const auto part = askIf(Feature::hostsInfo, 3,
                                {slot, static_cast<std::uint8_t>(collected.size())}, hostAttempts);
        if (!part) return fail(part.error());
        if (!*part) break;
        const std::size_t take =
            std::min(namePart, static_cast<std::size_t>(length) - collected.size());
        if (take == 0) break;
        // The name bytes start after the reply's first two.
        collected.insert(collected.end(), (*part)->begin() + 2, (*part)->begin() + 2 + take);
    }
    if (auto zero = std::find(collected.begin(), collected.end(), 0); zero != collected.end())
        collected.erase(zero, collected.end());
    // Repaired only once all parts are joined, because a multi-byte character may be split between
    // two replies.
    std::string name = repairedUTF8(collected);
    if (name.empty()) return std::optional<std::string>();
    return std::optional(std::move(name));
}

// Gives no state when the mouse offers no host switching or reports zero slots. Slots count from 0
// on the device, so with three of them the current one must be 0, 1 or 2.
Result<std::optional<HostState>> LogitechMouse::hostState() {
    const auto counts = askIf(Feature::changeHost, 0, {}, hostAttempts);
    if (!counts) return fail(counts.error());
    if (!*counts) return std::optional<HostState>();
    const int slots = (**counts)[0];
    const int current = (**counts)[1];
    if (slots == 0) return std::optional<HostState>();
    if (current >= slots) return fail(PeripheralError::invalidResponse);

    // This feature is optional: without it every slot is listed, but with no name.
    const auto information = askIf(Feature::hostsInfo, 0, {}, hostAttempts);
    if (!information) return fail(information.error());
    const bool hasInformation = information->has_value();
    const bool namesReadable = hasInformation && ((**information)[0] & 0x01) != 0;

    HostState state{.hosts = {}, .slots = slots, .actions = {}};
    for (int slot = 0; slot < slots; ++slot) {
        const bool isCurrent = slot == current;
        bool isListed = true;
        std::optional<std::string> name;
        if (hasInformation) {
            const auto status =
                ask(Feature::hostsInfo, 1, {static_cast<std::uint8_t>(slot)}, hostAttempts);
            if (!status) return fail(status.error());
            const bool isEmpty = (*status)[1] == 0;
            // An empty slot is left out unless it is the current one, whether names are readable
            // or not. A name is read only for a slot in use.
            if (namesReadable && isEmpty) {
                isListed = isCurrent;
            } else if (namesReadable) {
                auto read = hostName(static_cast<std::uint8_t>(slot), (*status)[4]);
                if (!read) return fail(read.error());
                name = std::move(*read);
            } else {
                isListed = isCurrent || !isEmpty;
            }
        }
        if (!isListed) continue;
        // The id carries the device's number and .slot the one shown, counted from 1: the first
        // host is "slot 0" with .slot 1. Only the current host is known to be connected.
        state.hosts.push_back(Host{.id = HostID(fmt::format("slot {}", slot)),
                                   .name = std::move(name),
                                   .slot = slot + 1,
                                   .isThis = isCurrent,
                                   .isConnected = isCurrent});
    }
    // With a single slot there is nowhere to switch to.
    if (slots != 1) state.actions = {HostAction::switchTo};
    return std::optional(std::move(state));
}

// Reads the hosts afresh, so the order is checked against the slots listed now and an id that is
// no longer among them is refused.
Status LogitechMouse::performHost(const HostOrder& order) {
    if (order.action != HostAction::switchTo) return fail(PeripheralError::invalidValue);
    const auto state = hostState();
    if (!state) return fail(state.error());
    if (!*state) return fail(PeripheralError::invalidValue);
    const auto host = std::find_if((*state)->hosts.begin(), (*state)->hosts.end(),
                                   [&](const Host& listed) { return listed.id == order.host; });
    if (host == (*state)->hosts.end() || !host->slot) return fail(PeripheralError::invalidValue);
    // The mouse leaves this computer at once and cannot answer: silence is success.
    const auto switched =
        askIf(Feature::changeHost, 1, {static_cast<std::uint8_t>(*host->slot - 1)}, 1);
    if (!switched && switched.error() != PeripheralError::timeout) return fail(switched.error());
    return ok();
}

}  // namespace cobaltine::logitech
