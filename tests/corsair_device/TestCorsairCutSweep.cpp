// Every journaled write of a Corsair device through the shared power-cut sweep: stages (with the
// stage a profile starts from), an effect, an assignment, key travel, a profile created and one
// deleted, and restores of originals (with the profile the device runs afterwards); from the
// first profile and from another one where the edit reads or copies the profile in use; each on
// a unit with a serial and on one whose serial is filler; and each followed by a restore of
// originals after its recovery, or after its journal was set aside.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "CorsairCut.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/TemporaryFolder.h"

namespace cobaltine::corsair {

namespace {

using Config = BragiEmulator::Config;

constexpr int sweepNightsword = 0x2B1C;
constexpr std::uint16_t sweepActiveProfile = 0x006E;

// The NIGHTSWORD on its cable with its three factory profiles, the one at `active` in use.
Config sweepMouse(int active = 0) {
    Config config = CorsairPresets::model(sweepNightsword, true);
    config.peripheral[sweepActiveProfile] = static_cast<std::uint32_t>(active);
    return config;
}

// The NIGHTSWORD keeping its stages in two stored profiles, the one at `active` in use.
Config sweepStages(int active = 0) {
    Config config = CorsairPresets::storedStages();
    config.peripheral[sweepActiveProfile] = static_cast<std::uint32_t>(active);
    return config;
}

// The device `config` describes once `edits` ran on it, with originals kept elsewhere and then
// gone: files this program made that no kept original accounts for.
Config afterEdits(Config config, const std::function<void(CorsairPeripheral&)>& edits) {
    cobaltine::testing::TemporaryFolder scratch;
    auto device = std::make_shared<BragiEmulator>(config);
    auto clock = std::make_shared<FakeClock>();
    device->setElapse([clock](Seconds span) { clock->advance(span); });
    CorsairPeripheral peripheral(
        device, config.length, "M", false, true, std::make_shared<OriginalFiles>(scratch.store()),
        "AB12", [clock](Seconds span) { clock->advance(span); }, clock);
    edits(peripheral);
    config.files = device->files();
    return config;
}

// Two factory profiles and a third this program made, at ids above the first free ones (files
// were in the way then).
Config withOwnThirdProfile() {
    constexpr std::uint16_t firstFree = CorsairPeripheral::firstNewFile;
    constexpr std::uint16_t inTheWay = 7;
    Config config = sweepMouse();
    config.files = CorsairFactoryFiles::files(sweepNightsword, 2, CorsairPresets::factorySerial);
    for (std::uint16_t id = firstFree; id < firstFree + inTheWay; ++id)
        config.files[id] = Bytes{0x01};
    config =
        afterEdits(config, [](CorsairPeripheral& mouse) { ASSERT_TRUE(mouse.createProfile(3)); });
    for (std::uint16_t id = firstFree; id < firstFree + inTheWay; ++id)
        config.files.erase(id);
    return config;
}

// The light zones of the profile in use.
std::vector<LightZone> sweepZones(CorsairPeripheral& peripheral) {
    std::vector<LightZone> zones;
    if (auto state = peripheral.lightingState())
        for (const auto& zone : state->zones)
            zones.push_back(zone.zone);
    return zones;
}

// The first `count` light zones of the profile in use take `effect`.
Status sweepLighting(CorsairPeripheral& peripheral, std::size_t count, const LightEffect& effect) {
    std::vector<LightZone> zones = sweepZones(peripheral);
    if (zones.size() < count) return fail(PeripheralError::invalidValue);
    zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(count), zones.end());
    return peripheral.setEffect(effect, zones, std::nullopt);
}

// Two effect files of this program's for the first two zones, ahead of the factory one, which
// now lights the third only.
Config withOwnEffects() {
    return afterEdits(sweepMouse(), [](CorsairPeripheral& mouse) {
        ASSERT_TRUE(mouse.setEffect(LightEffect(LightEffect::Kind::fixed, {{0, 0, 0xFF}}),
                                    {sweepZones(mouse).at(0)}, std::nullopt));
        ASSERT_TRUE(mouse.setEffect(LightEffect(LightEffect::Kind::fixed, {{0xFF, 0, 0x20}}),
                                    {sweepZones(mouse).at(1)}, std::nullopt));
    });
}

// The first light zone of the profile in use turns blue: a new effect file.
Status blueFirstZone(CorsairPeripheral& peripheral) {
    return sweepLighting(peripheral, 1, LightEffect(LightEffect::Kind::fixed, {{0, 0, 0xFF}}));
}

// Slot 3 of the profile in use types the letter B.
Status letterB(CorsairPeripheral& peripheral) {
    auto state = peripheral.profileState();
    if (!state) return fail(state.error());
    if (!*state) return fail(PeripheralError::invalidValue);
    return peripheral.setInput({3, InputAction::key(0, 0x05)}, (*state)->active);
}

// The second profile starts from the stage `active` of the stages given now: a property written
// after the file.
CorsairCut stagesOfTheSecondProfile(int active, std::vector<DPIStages::Stage> stages) {
    return {.name = fmt::format("stored stages and stage {} of the second profile", active),
            .config = [] { return sweepStages(1); },
            .edit =
                [active, stages](CorsairPeripheral& mouse) {
                    return mouse.setDPIStages(DPIStages(active, stages));
                }};
}

// The profile in use goes with the list this program lengthened: the activation comes first.
CorsairCut restoreOfTheList() {
    return {.name = "a restore of the list",
            .config = [] { return sweepMouse(); },
            .prepare =
                [](CorsairPeripheral& mouse) {
                    ASSERT_TRUE(mouse.createProfile(4));
                    ASSERT_TRUE(mouse.activateProfile(4));
                },
            .edit = [](CorsairPeripheral& mouse) { return mouse.restoreOriginal(); },
            .spread = 8};
}

// A profile this program made, deleted and replaced by another one in use: the restore brings
// the first back in its place, removes the replacement and activates the first profile last.
CorsairCut restoreOfAReplacedProfile() {
    return {.name = "a restore of a replaced profile",
            .config = [own = withOwnThirdProfile()] { return own; },
            .prepare =
                [](CorsairPeripheral& mouse) {
                    ASSERT_TRUE(mouse.deleteProfile(3));
                    ASSERT_TRUE(mouse.createProfile(3));
                    ASSERT_TRUE(mouse.activateProfile(3));
                },
            .edit = [](CorsairPeripheral& mouse) { return mouse.restoreOriginal(); },
            .spread = 8};
}

// A copy of the profile at `active` added as the fourth: its files, then the list.
CorsairCut profileCreated(int active) {
    return {.name = active == 0 ? "a profile created" : "a profile created from the second",
            .config = [active] { return sweepMouse(active); },
            .edit = [](CorsairPeripheral& mouse) { return mouse.createProfile(4); },
            .spread = 8};
}

// The fourth profile, which this program made, removed: the list first, then its files.
CorsairCut profileDeleted() {
    return {.name = "a profile deleted",
            .config = [] { return sweepMouse(); },
            .prepare = [](CorsairPeripheral& mouse) { ASSERT_TRUE(mouse.createProfile(4)); },
            .edit = [](CorsairPeripheral& mouse) { return mouse.deleteProfile(4); },
            .spread = 8};
}

std::vector<CorsairCut> sweptEdits() {
    const auto stages = [](CorsairPeripheral& mouse) {
        return mouse.setDPIStages(
            DPIStages(1, {DPIStages::Stage(1, 1000), DPIStages::Stage(2, 1600)}));
    };
    const auto hold = [](CorsairPeripheral& mouse) {
        return mouse.setHoldStage(HoldStage(500, false));
    };
    return {
        {.name = "stored stages", .config = [] { return sweepStages(); }, .edit = stages},
        {.name = "stored stages of the second profile",
         .config = [] { return sweepStages(1); },
         .edit = stages},
        stagesOfTheSecondProfile(2, {DPIStages::Stage(1, 1000), DPIStages::Stage(2, 1600)}),
        {.name = "hold stage", .config = [] { return sweepStages(); }, .edit = hold},
        {.name = "an effect", .config = [] { return sweepMouse(); }, .edit = blueFirstZone},
        {.name = "an effect of the second profile",
         .config = [] { return sweepMouse(1); },
         .edit = blueFirstZone},
        // Both zones of the two own effect files turn green: the factory file takes them
        // back, and the own files go.
        {.name = "an effect dropping effect files",
         .config = [lit = withOwnEffects()] { return lit; },
         .edit =
             [](CorsairPeripheral& mouse) {
                 return sweepLighting(mouse, 2,
                                      LightEffect(LightEffect::Kind::fixed, {{0, 0xFF, 0}}));
             }},
        {.name = "an assignment", .config = [] { return sweepMouse(); }, .edit = letterB},
        {.name = "an assignment of the second profile",
         .config = [] { return sweepMouse(1); },
         .edit = letterB},
        // The profile names no assignments file: the assignment adds one, and an action file.
        {.name = "an assignment added",
         .config = [] { return CorsairPresets::unassignedClipper(); },
         .edit =
             [](CorsairPeripheral& keyboard) {
                 return keyboard.setInput({4, InputAction::key(0, 0x05)}, 1);
             }},
        {.name = "actuation",
         .config = [] { return CorsairPresets::clipper(true); },
         .edit =
             [](CorsairPeripheral& keyboard) {
                 return keyboard.setActuation(30, std::vector<int>{0x10, 0x11}, 1);
             }},
        {.name = "rapid trigger",
         .config = [] { return CorsairPresets::clipper(true); },
         .edit =
             [](CorsairPeripheral& keyboard) {
                 return keyboard.setRapidTrigger(RapidTrigger(true, 4), std::vector<int>{0x10}, 1);
             }},
        profileCreated(0),
        profileCreated(1),
        profileDeleted(),
        restoreOfTheList(),
        restoreOfAReplacedProfile(),
    };
}

}  // namespace

// Each recovery is followed by a restore of originals: a write completed by recovery leaves what
// a finished one leaves, so the restore puts every file back as the unit came and then offers
// none.
TEST(CorsairCutSweep, EveryJournaledEditIsRecoveredWhole) {
    const cobaltine::testing::TemporaryFolder folder;
    for (CorsairCut cut : sweptEdits()) {
        cut.restoresAfter = true;
        for (const bool isShared : {false, true})
            testing::sweepCuts(cut.row(isShared, folder.root()));
    }
}

// Once the power is back and before the program starts, the user picks with the device's own
// buttons what neither side of the write names: the second profile during either restore, a
// fourth stage on the second profile during a write of its stages, its fifth stage during a
// write that raises it from two stages to five, and the new profile (where the list already
// names it) or the third during a creation. The recovery leaves the pick, the files end on one
// side, and the device runs what the user picked; where the recovered side no longer enables the
// stage picked (a roll-back to two stages) or lists the profile picked (a creation undone), it
// runs what the recovered side runs.
TEST(CorsairCutSweep, WhatTheUserPicksOnTheDeviceBeforeTheRecoveryIsKept) {
    const cobaltine::testing::TemporaryFolder folder;
    using Pick = CorsairCutUnit::Pick;
    const std::vector<DPIStages::Stage> five{DPIStages::Stage(1, 1000), DPIStages::Stage(2, 1600),
                                             DPIStages::Stage(3, 2400), DPIStages::Stage(4, 3200),
                                             DPIStages::Stage(5, 4000)};
    CorsairCut raised = stagesOfTheSecondProfile(3, five);
    raised.name += " raised from two";
    raised.prepare = [](CorsairPeripheral& mouse) {
        ASSERT_TRUE(mouse.setDPIStages(
            DPIStages(2, {DPIStages::Stage(1, 1000), DPIStages::Stage(2, 1600)})));
    };
    CorsairCut thirdPicked = profileCreated(0);
    thirdPicked.name += ", the third";
    std::vector<CorsairCut> cuts{
        restoreOfTheList(),
        restoreOfAReplacedProfile(),
        stagesOfTheSecondProfile(2, five),
        raised,
        profileCreated(0),
        profileCreated(1),
        thirdPicked,
    };
    cuts[0].pick = cuts[1].pick = Pick{.button = Pick::Button::profile, .value = 1};
    cuts[2].pick = Pick{.button = Pick::Button::stage, .value = 3};
    cuts[3].pick = Pick{.button = Pick::Button::stage, .value = 4};
    cuts[4].pick = cuts[5].pick = Pick{.button = Pick::Button::profile, .value = 3};
    cuts[6].pick = Pick{.button = Pick::Button::profile, .value = 2};
    for (CorsairCut cut : cuts) {
        cut.name += ", a pick on the device";
        cut.restoresAfter = true;
        for (const bool isShared : {false, true})
            testing::sweepCuts(cut.row(isShared, folder.root()));
    }
}

// Where the user sets a cut write's journal aside instead of recovering it, a restore of
// originals afterwards is offered where the files differ from the originals, puts every one back
// whatever half-state the cut left (a profile the restore had made again included), removes
// every file the write was making or removing (unlisted, or left empty by a creation cut as it
// began), and is not offered after it; also where the user picked the new profile on the device
// before the set-aside.
TEST(CorsairCutSweep, ARestoreAfterASetAsidePutsEveryOriginalBack) {
    const cobaltine::testing::TemporaryFolder folder;
    CorsairCut newPicked = profileCreated(1);
    newPicked.name += ", the new one picked";
    newPicked.pick =
        CorsairCutUnit::Pick{.button = CorsairCutUnit::Pick::Button::profile, .value = 3};
    for (CorsairCut cut :
         {restoreOfTheList(), restoreOfAReplacedProfile(),
          stagesOfTheSecondProfile(2, {DPIStages::Stage(1, 1000), DPIStages::Stage(2, 1600)}),
          profileCreated(0), profileCreated(1), newPicked, profileDeleted(),
          CorsairCut{
              .name = "an effect", .config = [] { return sweepMouse(); }, .edit = blueFirstZone}}) {
        cut.name += ", set aside";
        cut.setsAside = true;
        for (const bool isShared : {false, true})
            testing::sweepCuts(cut.row(isShared, folder.root()));
    }
}

}  // namespace cobaltine::corsair
