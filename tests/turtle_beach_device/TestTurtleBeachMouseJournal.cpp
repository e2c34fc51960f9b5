// The Kone Pro Air's journaled writes through the power-cut sweep: a cut after every accepted
// report, with a serial and without one, on fixed light, under an effect whose colours the mouse
// turns by itself and under the battery effect, whose light bytes hold the brightness; recovered
// on a new mouse object, every slot is on one side of the write.
#include <gtest/gtest.h>

#include "KoneAirCutUnit.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using cobaltine::turtlebeach::testing::KoneAirCutUnit;
using cobaltine::turtlebeach::testing::KoneAirRig;

namespace {

std::vector<cobaltine::testing::CutCase> koneAirCutCases() {
    const auto fixed = [](KoneAirRig&) {};
    const KoneAirCutUnit::Prepare turning = KoneAirCutUnit::turning;
    const auto secondActive = [](KoneAirRig& rig) {
        KoneAirCutUnit::turning(rig);
        rig.mouse->setActive(2);
    };
    // Every used slot under the battery effect at this brightness; `turning`: the automatic
    // effect instead, whose colours the mouse turns.
    const auto lit = [](std::uint8_t brightness, bool turning = false) {
        return [brightness, turning](KoneAirRig& rig) {
            if (turning) KoneAirCutUnit::turning(rig);
            for (int n = 1; n <= rig.mouse->model().profiles; ++n) {
                Bytes light = rig.mouse->block(n, 1);
                if (!turning) light[0] = KoneAirCutUnit::battery;
                light[KoneAirCutUnit::brightness] = brightness;
                rig.mouse->setBlock(n, 1, light);
            }
        };
    };
    const std::vector<LightZone> zones{LightZone{0, std::nullopt}, LightZone{1, std::nullopt}};
    std::vector<cobaltine::testing::CutCase> cases;
    const auto add = [&cases](const std::string& name, const KoneAirCutUnit::Prepare& prepare,
                              const KoneAirCutUnit::Operation& operation) {
        for (auto& row : KoneAirCutUnit::rows(name, prepare, operation))
            cases.push_back(std::move(row));
    };
    const auto setDPI = [](TurtleBeachMouse& m) { return m.setDPI(1200, std::nullopt); };
    add("setDPI", fixed, setDPI);
    add("setDPI under a turning effect", turning, setDPI);
    add("setDPI on profile 2 under a turning effect", secondActive, setDPI);
    // Stage 3 running; the DPI button moves it on to stage 4, which the write turns off.
    const auto onStage3 = [](KoneAirRig& rig) {
        Bytes sensor = rig.mouse->block(1, 0);
        sensor[Kone::Sensor::stageByte] = 2;
        rig.mouse->setBlock(1, 0, sensor);
    };
    add("setDPIStages turning off stage 4, next to the one running", onStage3,
        [](TurtleBeachMouse& m) {
            return m.setDPIStages(DPIStages(3, {{1, 400}, {2, 800}, {3, 1600}}));
        });
    // The stage byte is the user's too: the write moves the active stage and another stage's DPI.
    add("setDPIStages moving the active stage to 4", fixed, [](TurtleBeachMouse& m) {
        return m.setDPIStages(DPIStages(4, {{1, 400}, {2, 800}, {3, 1600}, {4, 3000}}));
    });
    add("setEffect from the turning effect to a fixed one", turning, [](TurtleBeachMouse& m) {
        return m.setEffect(LightEffect(LightEffect::Kind::fixed, {RGB{0, 0, 255}}),
                           {LightZone{0, std::nullopt}, LightZone{1, std::nullopt}}, std::nullopt);
    });
    add("setBrightness under the battery effect, whose light bytes hold the brightness",
        lit(100), [zones](TurtleBeachMouse& m) { return m.setBrightness(40, zones, std::nullopt); });
    add("setEffect to the battery effect again, at another brightness", lit(80),
        [zones](TurtleBeachMouse& m) {
            return m.setEffect(LightEffect(LightEffect::Kind::battery), zones, std::nullopt);
        });
    add("setEffect from the battery effect to a fixed one", lit(80), [zones](TurtleBeachMouse& m) {
        return m.setEffect(LightEffect(LightEffect::Kind::fixed, {RGB{0, 0, 255}}), zones,
                           std::nullopt);
    });
    add("setEffect from the turning effect to the battery one", lit(80, true),
        [zones](TurtleBeachMouse& m) {
            return m.setEffect(LightEffect(LightEffect::Kind::battery), zones, std::nullopt);
        });
    add("setInput under a turning effect", turning, [](TurtleBeachMouse& m) {
        return m.setInput(InputEntry{3, InputAction::mouse(MouseButton::middle)}, 1);
    });
    add("debounce over three profiles under a turning effect", turning,
        [](TurtleBeachMouse& m) { return m.setSwitch(SwitchSetting::debounce, 7); });
    add("createProfile under a turning effect", turning,
        [](TurtleBeachMouse& m) { return m.createProfile(4); });
    add("deleteProfile under a turning effect", turning,
        [](TurtleBeachMouse& m) { return m.deleteProfile(3); });
    add(
        "restoreOriginal under a turning effect",
        [](KoneAirRig& rig) {
            KoneAirCutUnit::turning(rig);
            ASSERT_TRUE(rig.device->identify());
            ASSERT_TRUE(rig.device->setDPI(1500, std::nullopt));
            ASSERT_TRUE(rig.device->deleteProfile(3));
        },
        [](TurtleBeachMouse& m) { return m.restoreOriginal(); });
    return cases;
}

}  // namespace

TEST(TurtleBeachMouseJournal, EveryJournaledWriteEndsOnOneSide) {
    for (const auto& row : koneAirCutCases())
        cobaltine::testing::sweepCuts(row);
}
