#pragma once
// JournalExits: the ways out of a pending or unreadable write journal that the device panel
// offers (DeviceState::journalExits decides them from the state's journal notes).
#include <optional>

#include "peripherals/policies/JournalFailure.h"

namespace cobaltine {

struct JournalExits {
    bool canRecover = false;
    bool canSetAside = false;
    std::optional<JournalFailure> failure;  // the failure to show
    // No journal is left, so a stored failure may be forgotten.
    bool forgetsFailure = false;

    friend bool operator==(const JournalExits&, const JournalExits&) = default;
};

}  // namespace cobaltine
