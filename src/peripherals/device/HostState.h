#pragma once
// HostState: the hosts a multi-host device reports, and what an action on one would cause.
#include <optional>
#include <set>
#include <vector>

#include "peripherals/device/Host.h"
#include "peripherals/device/HostAction.h"
#include "peripherals/device/HostConsequence.h"
#include "peripherals/device/HostID.h"

namespace cobaltine {

struct HostState {
    std::vector<Host> hosts;       // in the device's order
    std::optional<int> slots;      // how many hosts the device can hold
    std::set<HostAction> actions;  // the actions the device supports

    [[nodiscard]] bool isEmpty() const { return hosts.empty(); }

    // What `action` on `host` would cause; none when the action is not possible now. This
    // computer can never be switched to, connected, disconnected or removed, and without exactly
    // one host marked as this computer no action is possible.
    [[nodiscard]] std::optional<HostConsequence> consequence(HostAction action,
                                                             const HostID& host) const;

    friend bool operator==(const HostState&, const HostState&) = default;
};

}  // namespace cobaltine
