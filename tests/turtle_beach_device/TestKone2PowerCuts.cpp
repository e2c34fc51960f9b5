// The Kone II's button, lighting and restore writes cut short by a power cut at every report:
// the journal a new mouse object finds brings every block back.
#include <gtest/gtest.h>

#include "Kone2PowerCut.h"
#include "Kone2Rig.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2PowerCutCase;
using testing::Kone2Rig;

TEST(Kone2PowerCuts, ButtonsLightingAndRestoreLeaveTheirBlocksWholeOrAJournalToRecover) {
    const auto activeProfile1 = [](Kone2Rig& rig) { rig.mouse->setActiveProfile(1); };
    const std::vector<Kone2PowerCutCase> cases{
        {"setInput on the active profile's layer", activeProfile1,
         [](Kone2Mouse& m) {
             return m.setInput({4, InputAction::key(0, 0x05)}, 18);
         }},
        {"setEffect on the active profile, with its reload", activeProfile1,
         [](Kone2Mouse& m) {
             return m.setEffect(LightEffect(LightEffect::Kind::breathing, {RGB{0, 0, 255}}),
                                {LightZone{0, std::nullopt}, LightZone{1, std::nullopt},
                                 LightZone{2, std::nullopt}},
                                std::nullopt);
         }},
        {"restoreOriginal of the global, settings and buttons blocks",
         [](Kone2Rig& rig) {
             rig.mouse->setActiveProfile(1);
             ASSERT_TRUE(rig.device->setSwitch(SwitchSetting::debounce, 8).has_value());
             ASSERT_TRUE(rig.device->setDPI(1200, std::nullopt).has_value());
             ASSERT_TRUE(rig.device->setInput({4, InputAction::key(0, 0x05)}, 2).has_value());
         },
         [](Kone2Mouse& m) { return m.restoreOriginal(); }},
    };
    for (const Kone2PowerCutCase& row : cases)
        testing::kone2SweepPowerCuts(row);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
