#pragma once
// Probe: the vocabulary of probing whether a setting keeps a written value: how long a rejection
// lasts, how many silences make one, the retry wait and the eight outcomes.
#include <optional>

#include "peripherals/contract/PeripheralError.h"

namespace cobaltine::Probe {

// A rejection of a model without firmware text is forgotten after this many days.
inline constexpr double rejectionDays = 30;
// The second unanswered probe of a setting counts as a rejection.
inline constexpr int silences = 2;
// A probe that learnt nothing, as the device moved under it by its own buttons, is tried at most
// this many times in one run, each after a wait (`wait`, counted per setting); then the setting
// rests until the next start, with no verdict.
inline constexpr int unlearntTries = 4;

// Seconds to wait before trying again after n failures: 30 × 2^(n−1), n below 2 counted as 1,
// at most 3600.
[[nodiscard]] double wait(int afterFailures);

enum class Outcome {
    editable,    // the device took the write and nothing else changed
    rejected,    // the device refused the write or it did not verify
    unprobed,    // the device cannot probe this setting
    silent,      // the write went unanswered although the device still answers otherwise
    unknown,     // nothing can be concluded
    damaged,     // the device reported damaged memory
    sideEffect,  // the write changed other settings, and restoring them brought the device back
    unrestored,  // the write changed other settings, and they could not be put back
};

// How the result of a probe or an ordinary write classifies (none is success).
[[nodiscard]] Outcome outcome(std::optional<PeripheralError> error);

}  // namespace cobaltine::Probe
