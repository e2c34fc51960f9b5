#pragma once
// Swarm2TwoMice: two Burst II Pro mice over one originals folder. Mouse A on its cable and behind
// a receiver of its own (both rigs reach one memory), and mouse B, whose buttons hold a record of
// its own in slot 7 (the middle button), behind another receiver: the receivers share one store.
#include <gtest/gtest.h>

#include <algorithm>

#include "Swarm2Rig.h"

namespace cobaltine::turtlebeach::testing {

struct Swarm2TwoMice {
    Swarm2Rig aReceiver{Swarm2Rig::Connection::receiver};
    Swarm2Rig aCable{aReceiver.mouse->otherPath()};
    Swarm2Rig b{Swarm2Rig::Connection::receiver};
    // Profile 1's tables before the program writes to them.
    Bytes aButtons;
    Bytes aLayer;
    Bytes bButtons;

    Swarm2TwoMice() {
        aCable.originals = aReceiver.originals;
        b.originals = aReceiver.originals;
        aButtons = aReceiver.mouse->table(0, false);
        aLayer = aReceiver.mouse->table(0, true);
        bButtons = b.mouse->table(0, false);
        const auto own = Swarm2::Button::record(InputAction::mouse(MouseButton::middle), 0);
        EXPECT_TRUE(own);
        if (own) std::ranges::copy(*own, bButtons.begin() + 7 * 4);
        EXPECT_NE(bButtons, aButtons);
        b.mouse->setTable(0, false, bButtons);
    }
};

}  // namespace cobaltine::turtlebeach::testing
