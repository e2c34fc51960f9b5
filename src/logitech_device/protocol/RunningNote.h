#pragma once
// RunningNote: what the journal of a restore keeps for its recovery: the user profile the whole
// restore leaves running, the one the mouse ran when it began. A cut that leaves the running
// sector half-written makes the mouse fall back to a factory profile, so after the power comes
// back only the journal still knows it. The bytes are the JSON object {"running": n}, read
// strictly: that one member, an integer (no float, no text) naming a user profile.
#include <optional>

#include "peripherals/Bytes.h"

namespace cobaltine::logitech {

struct RunningNote {
    int running = 0;  // the profile number, 1 ... the device's user profiles

    [[nodiscard]] Bytes bytes() const;
    // None unless the bytes are exactly such an object with a profile from 1 to `profiles`.
    [[nodiscard]] static std::optional<RunningNote> make(ByteView bytes, int profiles);

    friend bool operator==(const RunningNote&, const RunningNote&) = default;
};

}  // namespace cobaltine::logitech
