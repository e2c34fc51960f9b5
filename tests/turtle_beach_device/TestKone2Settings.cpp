// The Kone II's pointer, rate, sensor, switch and power settings against its emulator.
#include <gtest/gtest.h>

#include <functional>

#include "Kone2Rig.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

// Changes one byte of the global block as the mouse would store it.
void kone2SettingsGlobalByte(Kone2Emulator& mouse, std::size_t at, std::uint8_t value) {
    // Edits a copy, so the emulator sees nothing until setGlobal stores the whole block. The copy
    // passes through Kone2::sealed first, as a block the mouse stored itself would; the test rows
    // rely on this to plant values the driver does not accept, such as 2 for lift-off.
    Bytes global = mouse.global();
    global[at] = value;
    mouse.setGlobal(Kone2::sealed(global));
}

// Profiles and stages count from zero in the mouse's bytes and from one in the driver's state:
// active profile 2 is reported as profile 3. The second half plants a stage number that fits no
// stage and expects the DPI, and every editable setting with it, to disappear.
TEST(Kone2Settings, ReadsTheActiveProfilesSettingsAndTheGlobalBlock) {
    Kone2Rig rig;
    rig.mouse->setActiveProfile(2);
    // A DPI byte holds the value divided by 50, less one: (31 + 1) * 50 = 1600.
    rig.mouse->changeSettingsByte(2, 19, 31);  // stage 2 vertical 1600

    const auto pointer = rig.device->pointerSettings();
    ASSERT_TRUE(pointer.has_value());
    EXPECT_EQ(pointer->dpi, 800);
    EXPECT_EQ(pointer->vertical, 1600);
    EXPECT_TRUE(pointer->hasIndependentAxes);
    ASSERT_TRUE(pointer->stages.has_value());
    EXPECT_EQ(pointer->stages->activeID, 2);
    EXPECT_EQ(pointer->stages->profile, 3);
    ASSERT_EQ(pointer->stages->stages.size(), 5u);
    EXPECT_EQ(pointer->stages->stages[0].dpi, 400);
    // Stage 1 was left alone and shows no separate vertical value, while stage 2, whose vertical
    // byte was changed above, shows 1600 beside its horizontal 800.
    EXPECT_EQ(pointer->stages->stages[0].vertical, std::nullopt);
    EXPECT_EQ(pointer->stages->stages[4].dpi, 6400);
    EXPECT_EQ(pointer->liftOff, (LiftOffState{0, {LiftOffState::Height::veryLow,
                                                  LiftOffState::Height::low}}));
    EXPECT_EQ(pointer->editable,
              (std::set<PointerSetting>{PointerSetting::dpi, PointerSetting::stageValues,
                                        PointerSetting::activeStage, PointerSetting::liftOff}));

    const auto rate = rig.device->rateState();
    // Two layers are checked: the outer one says the call succeeded, the inner one that the stored
    // byte names a rate. A readable mouse with an unknown rate byte fails only the inner one.
    ASSERT_TRUE(rate.has_value() && rate->has_value());
    EXPECT_EQ((*rate)->polling.hertz, 1000);
    const auto switches = rig.device->switchState();
    ASSERT_TRUE(switches.has_value());
    EXPECT_EQ(switches->settings.at(SwitchSetting::debounce).value, 4);
    const auto power = rig.device->powerState();
    ASSERT_TRUE(power.has_value());
    // The driver speaks in seconds while the mouse keeps minutes in byte 33, so 600 here is a
    // stored 10.
    EXPECT_EQ(power->settings.at(PowerSetting::idle).value, 600);
    const auto sensor = rig.device->sensorState();
    ASSERT_TRUE(sensor.has_value());
    EXPECT_FALSE(sensor->settings.at(SensorSetting::angleSnapping).isOn());

    // Byte 6 holds the active stage from zero, so the five stages use 0 to 4 and 5 names none of
    // them. The read still succeeds, but there is no stage whose DPI could be shown or changed.
    rig.mouse->changeSettingsByte(2, 6, 5);
    const auto bare = rig.device->pointerSettings();
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->dpi, std::nullopt);
    EXPECT_TRUE(bare->editable.empty());
    EXPECT_EQ(rig.device->setDPI(800, std::nullopt).error(), PeripheralError::invalidValue);
}

// One row of the table below. On a fresh rig, prepare alters the emulator, operation drives the
// device, and check looks at what the emulator holds afterwards, whether the operation succeeded
// or not.
struct Kone2SettingsCase {
    const char* name;
    std::function<void(Kone2Emulator&)> prepare;
    std::function<Status(Kone2Mouse&)> operation;
    std::optional<PeripheralError> error;  // none: succeeds
    // What the mouse holds afterwards (skipped when empty).
    std::function<void(const Kone2Emulator&)> check{};
    // Rows that leave this out run as the emulator's own product; those with 0x5099 run as a
    // product the driver does not list, for which it refuses several edits.
    int productID = Kone2Emulator::productID;
};

// Gives each stage 400 times its ID, all on the 50 DPI grid, so a row can get the order or the
// number of stages wrong while each value stays valid. ID 5, for instance, gets 2000, which is
// stored as 39.
DPIStages kone2SettingsStages(std::vector<std::uint8_t> ids) {
    std::vector<DPIStages::Stage> stages;
    for (const std::uint8_t id : ids)
        stages.emplace_back(id, 400 * id);
    return DPIStages(1, std::move(stages));
}

TEST(Kone2Settings, EditsAgainstTheMouse) {
    // For rows that start from the rig's default state: profile 0 active, its second stage running
    // at 800 DPI.
    const auto none = [](Kone2Emulator&) {};
    const std::vector<Kone2SettingsCase> cases{
        {"a DPI without vertical stores the horizontal value twice", none,
         [](Kone2Mouse& m) { return m.setDPI(1200, std::nullopt); }, std::nullopt,
         [](const Kone2Emulator& e) {
             // 1200 / 50 - 1 = 23. The running stage is the second, whose horizontal value sits in
             // byte 9 and vertical value in byte 19.
             EXPECT_EQ(e.settings(0)[9], 23);
             EXPECT_EQ(e.settings(0)[19], 23);
             // The edit takes exactly one activation, of the profile it changed.
             EXPECT_EQ(e.activations(), std::vector<int>{0});
         }},
        {"a DPI with its own vertical value", none,
         [](Kone2Mouse& m) { return m.setDPI(1200, 2400); }, std::nullopt,
         [](const Kone2Emulator& e) {
             EXPECT_EQ(e.settings(0)[9], 23);
             // 2400 / 50 - 1 = 47, in the vertical byte alone.
             EXPECT_EQ(e.settings(0)[19], 47);
         }},
        {"the DPI already stored writes nothing", none,
         [](Kone2Mouse& m) { return m.setDPI(800, std::nullopt); }, std::nullopt,
         [](const Kone2Emulator& e) {
             // An edit that changes nothing must send neither the block nor an activation, so only
             // reports that begin with 0x04 may have reached the mouse.
             for (const Bytes& report : e.received())
                 EXPECT_EQ(report[0], 0x04);
         }},
        {"a DPI off the sensor's grid", none,
         [](Kone2Mouse& m) { return m.setDPI(825, std::nullopt); }, PeripheralError::invalidValue},
        {"five stages in order", none,
         [](Kone2Mouse& m) {
             // The active ID 4 becomes 3 in byte 6. Stage 5 has 2000 DPI, and 2000 / 50 - 1 = 39
             // lands in both its horizontal byte 15 and its vertical byte 25, as no vertical value
             // is given.
             auto stages = kone2SettingsStages({1, 2, 3, 4, 5});
             stages.activeID = 4;
             stages.profile = 1;
             return m.setDPIStages(stages);
         },
         std::nullopt,
         [](const Kone2Emulator& e) {
             EXPECT_EQ(e.settings(0)[6], 3);
             EXPECT_EQ(e.settings(0)[15], 39);
             EXPECT_EQ(e.settings(0)[25], 39);
         }},
        {"stages out of order", none,
         [](Kone2Mouse& m) { return m.setDPIStages(kone2SettingsStages({2, 1, 3, 4, 5})); },
         PeripheralError::invalidValue},
        {"four stages", none,
         [](Kone2Mouse& m) { return m.setDPIStages(kone2SettingsStages({1, 2, 3, 4})); },
         PeripheralError::invalidValue},
        {"a stage with a colour", none,
         [](Kone2Mouse& m) {
             auto stages = kone2SettingsStages({1, 2, 3, 4, 5});
             // The IDs, order and values are those of the accepted row above; the colour alone
             // makes the driver refuse the stages.
             stages.stages[2].color = RGB{1, 2, 3};
             return m.setDPIStages(stages);
         },
         PeripheralError::invalidValue},
        {"stages of another profile", none,
         [](Kone2Mouse& m) {
             auto stages = kone2SettingsStages({1, 2, 3, 4, 5});
             // The stages themselves are valid, but the mouse runs its first profile, which is
             // number 1 here. The mismatch is reported as stale rather than as an invalid value,
             // since the stages belong to a profile that is no longer the active one.
             stages.profile = 2;
             return m.setDPIStages(stages);
         },
         PeripheralError::stale},
        {"lift-off low", none, [](Kone2Mouse& m) { return m.setLiftOff(1); }, std::nullopt,
         [](const Kone2Emulator& e) { EXPECT_EQ(e.global()[4], 1); }},
        {"lift-off byte 2 is shown without a level and not written",
         [](Kone2Emulator& e) { kone2SettingsGlobalByte(e, 4, 2); },
         [](Kone2Mouse& m) -> Status {
             // An unknown stored level blocks the write as well as the display: level 0 would be
             // valid by itself, yet it is refused while the mouse holds 2.
             const auto pointer = m.pointerSettings();
             EXPECT_EQ(pointer->liftOff->level, std::nullopt);
             EXPECT_FALSE(pointer->editable.contains(PointerSetting::liftOff));
             return m.setLiftOff(0);
         },
         PeripheralError::invalidValue},
        {"angle snapping on", none,
         [](Kone2Mouse& m) { return m.setSensor(SensorSetting::angleSnapping, 1); }, std::nullopt,
         [](const Kone2Emulator& e) { EXPECT_EQ(e.global()[3], 1); }},
        {"angle-snapping byte 2 is not read",
         [](Kone2Emulator& e) { kone2SettingsGlobalByte(e, 3, 2); },
         [](Kone2Mouse& m) -> Status {
             // Reduces the result to a Status so that the table can compare the error. Unlike
             // lift-off, where an unknown byte only hides the level, an unknown angle-snapping
             // byte fails the whole read.
             const auto state = m.sensorState();
             return state ? ok() : fail(state.error());
         },
         PeripheralError::invalidResponse},
        {"angle-snapping byte 2 is not written",
         [](Kone2Emulator& e) { kone2SettingsGlobalByte(e, 3, 2); },
         [](Kone2Mouse& m) { return m.setSensor(SensorSetting::angleSnapping, 0); },
         PeripheralError::invalidValue},
        {"motion sync is no Kone II setting", none,
         [](Kone2Mouse& m) { return m.setSensor(SensorSetting::motionSync, 1); },
         PeripheralError::invalidValue},
        {"debounce 10 ms", none,
         [](Kone2Mouse& m) { return m.setSwitch(SwitchSetting::debounce, 10); }, std::nullopt,
         [](const Kone2Emulator& e) { EXPECT_EQ(e.global()[2], 10); }},
        {"debounce 11 ms", none,
         [](Kone2Mouse& m) { return m.setSwitch(SwitchSetting::debounce, 11); },
         PeripheralError::invalidValue},
        {"light-off 90 s is off the minute grid", none,
         [](Kone2Mouse& m) { return m.setPower(PowerSetting::idle, 90); },
         PeripheralError::invalidValue},
        {"light-off 1800 s", none,
         [](Kone2Mouse& m) { return m.setPower(PowerSetting::idle, 1800); }, std::nullopt,
         [](const Kone2Emulator& e) { EXPECT_EQ(e.settings(0)[33], 30); }},
        {"no power activation", none,
         [](Kone2Mouse& m) { return m.setPowerActive(PowerSetting::idle, true); },
         PeripheralError::notSupported},
        {"500 Hz", none, [](Kone2Mouse& m) { return m.setPollingRate(*PollingRate::make({125, 250, 500, 1000}, 500)); },
         std::nullopt, [](const Kone2Emulator& e) { EXPECT_EQ(e.settings(0)[29], 2); }},
        {"rate byte 4 shows no rate and takes none",
         [](Kone2Emulator& e) { e.changeSettingsByte(0, 29, 4); },
         [](Kone2Mouse& m) -> Status {
             // The byte counts through 125, 250, 500 and 1000 Hz from zero, so 500 Hz is 2 and 4
             // lies past the end. The read succeeds without a rate, and a write is refused even
             // for a listed rate.
             EXPECT_EQ(*m.rateState(), std::nullopt);
             return m.setPollingRate(*PollingRate::make({125, 250, 500, 1000}, 500));
         },
         PeripheralError::invalidValue},
        {"an unlisted product shows DPI it cannot write", none,
         [](Kone2Mouse& m) -> Status {
             // Reading does not depend on the product being listed: the DPI and the rate options
             // are still shown, and only the editable set loses the DPI and the stage values. The
             // write must then agree with that set.
             const auto pointer = m.pointerSettings();
             EXPECT_EQ(pointer->dpi, 800);
             EXPECT_FALSE(pointer->editable.contains(PointerSetting::dpi));
             EXPECT_FALSE(pointer->editable.contains(PointerSetting::stageValues));
             EXPECT_EQ((*m.rateState())->polling.options(), (std::vector<int>{125, 250, 500, 1000}));
             return m.setDPI(1200, std::nullopt);
         },
         PeripheralError::invalidValue, {}, 0x5099},
        {"an unlisted product takes no debounce", none,
         [](Kone2Mouse& m) { return m.setSwitch(SwitchSetting::debounce, 4); },
         PeripheralError::invalidValue, {}, 0x5099},
        {"an unlisted product takes no light-off time", none,
         [](Kone2Mouse& m) { return m.setPower(PowerSetting::idle, 600); },
         PeripheralError::invalidValue, {}, 0x5099},
    };
    for (const Kone2SettingsCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own rig, so neither stored bytes nor recorded reports carry over to
        // the next one.
        Kone2Rig rig(row.productID);
        row.prepare(*rig.mouse);
        const Status outcome = row.operation(*rig.device);
        if (row.error) {
            ASSERT_FALSE(outcome.has_value());
            EXPECT_EQ(outcome.error(), *row.error);
            // A refusal has to come before anything is changed: no report of type 0x06 or 0x11 may
            // have gone out, not merely that an error came back.
            EXPECT_TRUE(rig.sent(0x06).empty() && rig.sent(0x11).empty());
        } else {
            // The streamed text is evaluated only when the expectation fails, so error() is not
            // called on a successful outcome.
            EXPECT_TRUE(outcome.has_value()) << toText(outcome.error());
        }
        if (row.check) row.check(*rig.mouse);
        // Holds for both outcomes: a finished edit has closed its journal, and a refused one has
        // left none open.
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
    }
}

// Within a pass the driver has already read the block when the mouse changes it. A write built on
// the earlier read would put the old stage back over the user's choice, so the driver must notice
// the difference and send nothing.
TEST(Kone2Settings, ABlockChangedOnTheMouseDuringAPassIsStale) {
    Kone2Rig rig;
    rig.device->beginPass();
    ASSERT_TRUE(rig.device->pointerSettings().has_value());
    rig.mouse->changeSettingsByte(0, 6, 3);  // the DPI button on the mouse
    const Status written = rig.device->setDPI(1200, std::nullopt);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), PeripheralError::stale);
    EXPECT_TRUE(rig.sent(0x06).empty());
    EXPECT_EQ(rig.mouse->settings(0)[6], 3);
}

TEST(Kone2Settings, AReactivationThatLandsElsewhereEndsOnTheProfileItStartedOn) {
    Kone2Rig rig;
    const Bytes before = rig.mouse->settings(0);
    // The stored block and the settings the mouse is running are kept apart, because putting back
    // the stored bytes would not be enough if the mouse went on running something else.
    const Bytes running = rig.mouse->effective();
    // Makes activation land on a profile other than the requested one. The driver then has to
    // return the mouse to profile 0 and undo the 1600 DPI both in the stored block and in what is
    // running, leaving no journal behind.
    rig.mouse->setStrayActivations(3, 1);
    const Status written = rig.device->setDPI(1600, std::nullopt);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), PeripheralError::unverified);
    EXPECT_EQ(rig.mouse->activeProfile(), 0);
    EXPECT_EQ(rig.mouse->settings(0), before);
    EXPECT_EQ(rig.mouse->effective(), running);
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
}

// A DPI write, the running stage 3 left as it was, which the mouse stores with the stage clamped
// to 1: two presses away from 3, no press between the write and its read-back leaves it, and the
// write is not done.
TEST(Kone2Settings, AStageStoredClampedWithADPIWriteIsNotTakenForDone) {
    Kone2Rig rig;
    rig.mouse->changeSettingsByte(0, Kone2::Settings::stageByte, 3);
    rig.mouse->setClamp(Kone2::Settings::stageByte, 1);
    const Status written = rig.device->setDPI(1200, std::nullopt);
    ASSERT_FALSE(written.has_value());
    // The earlier value 3 lies above the clamp and the byte stays at 1; in the next test the
    // earlier value 10 lies below its clamp of 20 and does come back.
    EXPECT_EQ(rig.mouse->settings(0)[Kone2::Settings::stageByte], 1);
}

// 1800 s is sent as 30 minutes but stored as 20, so the read-back does not match. The driver
// reports the write as unverified and puts back the 10 minutes held before, which lets the journal
// close.
TEST(Kone2Settings, AValueStoredClampedIsNotTakenForDone) {
    Kone2Rig rig;
    rig.mouse->setClamp(33, 20);
    const Status written = rig.device->setPower(PowerSetting::idle, 1800);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), PeripheralError::unverified);
    EXPECT_EQ(rig.mouse->settings(0)[33], 10);
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
}

}  // namespace
}  // namespace cobaltine::turtlebeach
