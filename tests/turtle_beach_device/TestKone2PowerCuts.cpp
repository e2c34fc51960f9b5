// The Kone II's journaled writes through the power-cut sweep: a cut after every report, with a
// serial and without one; recovered on a new mouse object, every block is on one side of the
// write and the mouse runs the settings its active profile stores, also on a profile the user
// chose on the mouse before the recovery.
#include <gtest/gtest.h>

#include "Kone2CutUnit.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2CutUnit;
using testing::Kone2Rig;

TEST(Kone2PowerCuts, EveryJournaledWriteEndsOnOneSideRunningWhatItStores) {
    const auto activeProfile1 = [](Kone2Rig& rig) { rig.mouse->setActiveProfile(1); };
    std::vector<cobaltine::testing::CutCase> cases;
    const auto add = [&cases](const std::string& name, const Kone2CutUnit::Prepare& prepare,
                              const Kone2CutUnit::Operation& operation,
                              std::optional<int> chosen = std::nullopt) {
        for (auto& row : Kone2CutUnit::rows(name, prepare, operation, chosen))
            cases.push_back(std::move(row));
    };
    add("setDPI on the active profile, with its reload", activeProfile1,
        [](Kone2Mouse& m) { return m.setDPI(1200, std::nullopt); });
    add("setDPI on the active profile, the user choosing profile 3 before the recovery",
        activeProfile1, [](Kone2Mouse& m) { return m.setDPI(1200, std::nullopt); }, 3);
    // The stage byte is the user's too: each cut is also run with the DPI button pressed.
    add("setDPIStages moving the active stage to 4", activeProfile1, [](Kone2Mouse& m) {
        std::vector<DPIStages::Stage> stages;
        for (std::uint8_t id = 1; id <= 5; ++id)
            stages.emplace_back(id, 400 * id);
        return m.setDPIStages(DPIStages(4, std::move(stages)));
    });
    add("setEffect on the active profile, with its reload", activeProfile1, [](Kone2Mouse& m) {
        return m.setEffect(
            LightEffect(LightEffect::Kind::breathing, {RGB{0, 0, 255}}),
            {LightZone{0, std::nullopt}, LightZone{1, std::nullopt}, LightZone{2, std::nullopt}},
            std::nullopt);
    });
    add("setSwitch, the global block", activeProfile1,
        [](Kone2Mouse& m) { return m.setSwitch(SwitchSetting::debounce, 8); });
    add("setInput on the active profile's layer", activeProfile1, [](Kone2Mouse& m) {
        return m.setInput({4, InputAction::key(0, 0x05)}, 18);
    });
    add(
        "restoreOriginal of the global, settings and buttons blocks",
        [](Kone2Rig& rig) {
            rig.mouse->setActiveProfile(1);
            ASSERT_TRUE(rig.device->setSwitch(SwitchSetting::debounce, 8).has_value());
            ASSERT_TRUE(rig.device->setDPI(1200, std::nullopt).has_value());
            ASSERT_TRUE(rig.device->setInput({4, InputAction::key(0, 0x05)}, 2).has_value());
        },
        [](Kone2Mouse& m) { return m.restoreOriginal(); });
    add(
        "restoreOriginal, the user choosing profile 0 before the recovery",
        [](Kone2Rig& rig) {
            rig.mouse->setActiveProfile(1);
            ASSERT_TRUE(rig.device->setDPI(1200, std::nullopt).has_value());
            ASSERT_TRUE(rig.device->setInput({4, InputAction::key(0, 0x05)}, 2).has_value());
        },
        [](Kone2Mouse& m) { return m.restoreOriginal(); }, 0);
    for (const auto& row : cases)
        cobaltine::testing::sweepCuts(row);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
