#pragma once
// SystemKeyMapping: a key remapping that the system itself carries out for one keyboard, for
// keyboards that cannot store assignments. The software keys set it when the user assigns keys
// and clear it (an empty list) when the feature is switched off or the application quits.
//
// A key whose code is changed while it is down keeps its old code down after it is let go (its
// release sends the new code), so a mapping is written only while none of the keys whose code it
// changes is down; the caller tries again once they are up.
#include <vector>

#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/input/KeyRemap.h"

namespace cobaltine {

class SystemKeyMapping {
  public:
    enum class Answer {
        taken,    // every keyboard node of the unit that is there took the mapping
        refused,  // a node that is there refused: nothing changed
        keyHeld,  // a key whose code the mapping changes is down: nothing was written
        absent,   // no keyboard node of the unit is there: nothing was written, nor carried
        changed,  // a keyboard node of the unit came while the call ran: the nodes it found took
                  // the mapping, the new one may not have; or the unit was not found after the
                  // call, which cannot tell whether it left or could not be looked at; the caller
                  // tries again
        leftChanged,  // a node that is there refused, and so did the putting back of what the
                      // call had changed: the unit may carry a part of the mapping
    };

    virtual ~SystemKeyMapping() = default;

    // Gives every keyboard node of the candidate's device (those of its vendor and product at its
    // location, its USB port path or Bluetooth address; none of another unit) the remaps in
    // order, replacing its earlier mapping, also one an earlier run of the program left; an
    // empty list clears it. A node that leaves or ends before or while the call runs is no
    // refusal: its keymap goes with it, and the call goes on with the others. `taken` when every
    // such node still there took the mapping; `absent` when the unit has no keyboard node (it
    // left, also while the call ran), so its keymap left with it; `changed` when a node came
    // meanwhile. `refused` and `keyHeld` mean nothing changed: the nodes changed before a
    // refusal are put back; where a node refuses that too, the call puts back all else it can and
    // answers `leftChanged`, so no mapping is left that the caller does not know of.
    [[nodiscard]] virtual Answer apply(const std::vector<KeyRemap>& remaps,
                                       const DeviceCandidate& candidate) = 0;
};

}  // namespace cobaltine
