/*
 * Reuses the Swarm II and Burst II Air button code for the Kone II. The editor tables extend the
 * Swarm II ones, and entries repackages one half of the button block as Swarm2::Buttons so that
 * the Burst II Air decoder can read it. The tables are built on first use and then shared by
 * reference.
 */
#include "turtle_beach_device/protocol/Kone2Button.h"

#include "turtle_beach_device/protocol/BurstAirButtons.h"
#include "turtle_beach_device/protocol/Kone2.h"
#include "turtle_beach_device/protocol/Swarm2Button.h"
#include "turtle_beach_device/protocol/Swarm2Buttons.h"

namespace cobaltine::turtlebeach::Kone2 {

namespace Button {

const std::set<InputAction::Kind>& editable() {
    static const std::set<InputAction::Kind> kinds = [] {
        // A copy is extended, which leaves the Swarm II's own set unchanged.
        std::set<InputAction::Kind> all = Swarm2::Button::editable();
        all.insert({InputAction::Kind::dpiHeld, InputAction::Kind::dpiStageHeld,
                    InputAction::Kind::wheelHeld, InputAction::Kind::systemControl});
        return all;
    }();
    return kinds;
}

const std::vector<InputAction>& choices() {
    static const std::vector<InputAction> list = [] {
        std::vector<InputAction> all = Swarm2::Button::choices();
        const std::vector<InputAction>& own = BurstAir::Buttons::ownChoices();
        all.insert(all.end(), own.begin(), own.end());
        return all;
    }();
    return list;
}

const ProvenActions& proven() {
    static const ProvenActions record(
        BurstAir::Buttons::proven().actions, BurstAir::Buttons::proven().kinds,
        Provenance::officialTool("the Burst II Air's records, assigned to a Kone II with the "
                                 "maker's own tool and read back from its button block"));
    return record;
}

}  // namespace Button

namespace Buttons {

std::vector<InputEntry> entries(ByteView block, bool isLayer) {
    // This one check covers every read below, for either half.
    if (block.size() < size) return {};
    Swarm2::Buttons half{.profile = block[2], .isLayer = isLayer, .records = {}};
    // With 12 records of 4 bytes, the base half fills bytes 3 to 50 and the layer half 51 to 98,
    // which leaves 99 and 100 for the sum trailer.
    const std::size_t start = isLayer ? layerByte : baseByte;
    for (int i = 0; i < slots; ++i) {
        const std::size_t at = start + 4 * static_cast<std::size_t>(i);
        half.records.push_back({block[at], block[at + 1], block[at + 2], block[at + 3]});
    }
    return BurstAir::Buttons::entries(half);
}

}  // namespace Buttons

}  // namespace cobaltine::turtlebeach::Kone2
