#pragma once
// SystemKeyMapping: a key remapping that the system itself carries out for one keyboard, for
// keyboards that cannot store assignments. The software keys set it when the user assigns keys
// and clear it (an empty list) when the feature is switched off or the application quits.
#include <vector>

#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/input/KeyRemap.h"

namespace cobaltine {

class SystemKeyMapping {
  public:
    virtual ~SystemKeyMapping() = default;

    // Gives every keyboard node of the candidate's device (those at its location, or all of its
    // vendor and product when none is there) the remaps in order, replacing its earlier mapping,
    // also one an earlier run of the program left; an empty list clears it. True when every such
    // node took the mapping; false when one refused or when no keyboard node was found. False
    // always means nothing changed: the nodes changed before a refusal are put back, so no
    // mapping is left that the caller does not know of.
    [[nodiscard]] virtual bool apply(const std::vector<KeyRemap>& remaps,
                                     const DeviceCandidate& candidate) = 0;
};

}  // namespace cobaltine
