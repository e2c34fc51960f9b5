/*
 * Checks each setting in both directions: blocks planted in the emulator must come out as the
 * right state, and a setter must change the expected bytes and leave the rest. Sensor values
 * belong to the active profile and pass through the journal, which keeps an original; lift-off,
 * debounce and idle time are global blocks, written and then read back. Setters refuse bad values
 * before writing and skip the write when the mouse already holds the value. Failures are arranged
 * in the emulator, so that each error can be matched with what the memory holds afterwards.
 */
#include <gtest/gtest.h>

#include "BurstAirMemoryRig.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using namespace cobaltine::turtlebeach::testing;

namespace {

constexpr std::uint8_t burstSettingsSensor = 0x02;
constexpr std::uint8_t burstSettingsLiftOff = 0x07;
constexpr std::uint8_t burstSettingsLink = 0x0B;

PollingRate burstSettingsRate(int hertz) {
    // The list includes 2000 Hz so that a well-formed rate can be made which this mouse must still
    // refuse.
    return *PollingRate::make({125, 250, 500, 1000, 2000}, hertz);
}

}  // namespace

TEST(BurstAirSettings, ReadsTheActiveProfilesSensorAndTheGlobalBlocks) {
    BurstAirMemoryRig rig;
    Bytes sensor = rig.mouse->block(burstSettingsSensor, 0, 1);
    // The active stage is stored counting from 0, while the settings count from 1, so 2 here is
    // reported as activeID 3.
    sensor[1] = 2;                         // stage 3
    sensor[24] = 0x11, sensor[25] = 0x22;  // stage 3's green and blue
    sensor[37] = 1;
    sensor[38] = 2;
    rig.mouse->setBlock(burstSettingsSensor, 0, 1, sensor);
    // The first byte is the level; the nines show that the other three have no influence on it.
    rig.mouse->setBlock(burstSettingsLiftOff, 0, 0, {1, 9, 9, 9});

    const auto pointer = rig.device->pointerSettings();
    ASSERT_TRUE(pointer.has_value());
    // The plain DPI is that of the active stage, here stage 3, and not of the first.
    EXPECT_EQ(pointer->dpi, 1600);
    ASSERT_TRUE(pointer->stages.has_value());
    EXPECT_EQ(pointer->stages->activeID, 3);
    EXPECT_EQ(pointer->stages->profile, 1);
    ASSERT_EQ(pointer->stages->stages.size(), 5u);
    EXPECT_EQ(pointer->stages->stages[2],
              (DPIStages::Stage(3, 1600, std::nullopt, RGB{0xFF, 0x11, 0x22})));
    EXPECT_EQ(pointer->stages->stages[4].dpi, 6400);
    EXPECT_EQ(pointer->liftOff,
              (LiftOffState{1, {LiftOffState::Height::veryLow, LiftOffState::Height::low}}));
    // Lowest and highest count are equal: stages can be changed but neither added nor removed.
    EXPECT_EQ(pointer->stageCount, (ClosedRange{5, 5}));
    ASSERT_TRUE(pointer->range.has_value());
    EXPECT_TRUE(pointer->allows(26000, std::nullopt));
    // 26050 lies on the grid of 50, so it is the upper limit of 26000 that rules it out.
    EXPECT_FALSE(pointer->allows(26050, std::nullopt));

    const auto rate = rig.device->rateState();
    ASSERT_TRUE(rate.has_value() && rate->has_value());
    // Comes from byte 38, where 2 stands for 500 Hz.
    EXPECT_EQ((*rate)->polling.hertz, 500);
    const auto sensorState = rig.device->sensorState();
    ASSERT_TRUE(sensorState.has_value());
    EXPECT_TRUE(sensorState->settings.at(SensorSetting::angleSnapping).isOn());
    EXPECT_FALSE(sensorState->settings.at(SensorSetting::motionSync).isOn());
    const auto switches = rig.device->switchState();
    ASSERT_TRUE(switches.has_value());
    EXPECT_EQ(switches->settings.at(SwitchSetting::debounce).value, 4);
    EXPECT_EQ(switches->settings.at(SwitchSetting::debounce).bounds(), (ClosedRange{0, 10}));
    const auto power = rig.device->powerState();
    ASSERT_TRUE(power.has_value());
    // The link block stores minutes in its second byte: 10 times 60 gives 600 seconds.
    EXPECT_EQ(power->settings.at(PowerSetting::idle).value, 600);
    EXPECT_TRUE(rig.written().empty());
}

TEST(BurstAirSettings, EachSettingWritesItsBytesAndNothingElse) {
    // Each row starts from the factory blocks, with stage 3 active and motion sync at 2.
    const struct {
        const char* name;
        std::function<Status(BurstAirMouse&)> set;
        // A refusal has several grounds: 825 DPI is off the grid of 50, 90 s is no whole minute,
        // and 1860 s is 31 minutes where 30 is the most. Setting a value that is already there is
        // no error; it succeeds without a write.
        std::optional<PeripheralError> error;
        std::uint8_t block;  // the block whose bytes change, or 0 for none
        // Offsets in the block and their new values. DPI is stored as DPI / 50 - 1 in two bytes,
        // low byte first, starting at byte 2 for stage 1. Stage 3 is therefore at bytes 6 and 7,
        // and 800 becomes 15 and 0. An idle time of 1800 s becomes 30 minutes.
        std::vector<std::pair<std::size_t, std::uint8_t>> changed;
    } rows[] = {
        {"dpi of stage 3",
         [](BurstAirMouse& d) { return d.setDPI(800, std::nullopt); },
         std::nullopt,
         burstSettingsSensor,
         {{6, 15}, {7, 0}}},
        {"dpi as it is",
         [](BurstAirMouse& d) { return d.setDPI(1600, std::nullopt); },
         std::nullopt,
         0,
         {}},
        {"dpi off the grid",
         [](BurstAirMouse& d) { return d.setDPI(825, std::nullopt); },
         PeripheralError::invalidValue,
         0,
         {}},
        {"2000 Hz",
         [](BurstAirMouse& d) { return d.setPollingRate(burstSettingsRate(2000)); },
         PeripheralError::invalidValue,
         0,
         {}},
        {"500 Hz",
         [](BurstAirMouse& d) { return d.setPollingRate(burstSettingsRate(500)); },
         std::nullopt,
         burstSettingsSensor,
         {{38, 2}}},
        {"motion sync on, already 2",
         [](BurstAirMouse& d) { return d.setSensor(SensorSetting::motionSync, 1); },
         std::nullopt,
         0,
         {}},
        {"motion sync off",
         [](BurstAirMouse& d) { return d.setSensor(SensorSetting::motionSync, 0); },
         std::nullopt,
         burstSettingsSensor,
         {{39, 0}}},
        {"angle snapping",
         [](BurstAirMouse& d) { return d.setSensor(SensorSetting::angleSnapping, 1); },
         std::nullopt,
         burstSettingsSensor,
         {{37, 1}}},
        {"surface",
         [](BurstAirMouse& d) { return d.setSensor(SensorSetting::surface, 1); },
         PeripheralError::notSupported,
         0,
         {}},
        {"sensor value 2",
         [](BurstAirMouse& d) { return d.setSensor(SensorSetting::angleSnapping, 2); },
         PeripheralError::invalidValue,
         0,
         {}},
        {"lift-off low",
         [](BurstAirMouse& d) { return d.setLiftOff(1); },
         std::nullopt,
         burstSettingsLiftOff,
         {{0, 1}}},
        {"lift-off 2",
         [](BurstAirMouse& d) { return d.setLiftOff(2); },
         PeripheralError::invalidValue,
         0,
         {}},
        {"idle 90 s",
         [](BurstAirMouse& d) { return d.setPower(PowerSetting::idle, 90); },
         PeripheralError::invalidValue,
         0,
         {}},
        {"idle 1860 s",
         [](BurstAirMouse& d) { return d.setPower(PowerSetting::idle, 1860); },
         PeripheralError::invalidValue,
         0,
         {}},
        {"idle 1800 s",
         [](BurstAirMouse& d) { return d.setPower(PowerSetting::idle, 1800); },
         std::nullopt,
         burstSettingsLink,
         {{1, 30}}},
        {"idle as it is",
         [](BurstAirMouse& d) { return d.setPower(PowerSetting::idle, 600); },
         std::nullopt,
         0,
         {}},
        {"power off time",
         [](BurstAirMouse& d) { return d.setPower(PowerSetting::powerOff, 600); },
         PeripheralError::invalidValue,
         0,
         {}},
        {"debounce 7",
         [](BurstAirMouse& d) { return d.setSwitch(SwitchSetting::debounce, 7); },
         std::nullopt,
         0x06,
         {{0, 7}}},
        {"debounce 11",
         [](BurstAirMouse& d) { return d.setSwitch(SwitchSetting::debounce, 11); },
         PeripheralError::invalidValue,
         0,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BurstAirMemoryRig rig;
        Bytes sensor = rig.mouse->block(burstSettingsSensor, 0, 1);
        sensor[1] = 2;
        // A value of 2 also counts as on, so switching motion sync on must leave it alone and not
        // turn it into 1. Edits to other sensor settings must carry it through unchanged.
        sensor[39] = 2;
        rig.mouse->setBlock(burstSettingsSensor, 0, 1, sensor);
        std::map<std::uint8_t, Bytes> before;
        // The snapshot takes in blocks that no row changes, such as the profile and buttons
        // blocks, so that a stray write to them shows up. The sensor block is addressed with a 1
        // where the others have 0.
        for (const std::uint8_t block : {0x01, 0x02, 0x03, 0x06, 0x07, 0x0B})
            before[block] = rig.mouse->block(block, 0, block == 0x02 ? 1 : 0);

        const Status done = row.set(*rig.device);
        if (row.error) {
            ASSERT_FALSE(done.has_value());
            EXPECT_EQ(done.error(), *row.error);
        } else {
            EXPECT_TRUE(done.has_value());
        }
        // The expectation is the snapshot with the row's bytes put in. A row that changes nothing
        // has an empty list, so its block number 0 never becomes an entry in the map.
        std::map<std::uint8_t, Bytes> wanted = before;
        for (const auto& [at, value] : row.changed)
            wanted[row.block][at] = value;
        for (const auto& [block, bytes] : wanted)
            EXPECT_EQ(rig.mouse->block(block, 0, block == 0x02 ? 1 : 0), bytes) << int(block);
        // An edit costs a single block write, even when two bytes change. The check below it also
        // shows that edits to the global blocks leave no original of s1.
        EXPECT_EQ(rig.written().size(), row.block == 0 ? 0u : 1u);
        // A journaled edit keeps the region's original first.
        EXPECT_EQ(rig.original("s1").has_value(), row.block == burstSettingsSensor);
    }
}

TEST(BurstAirSettings, LiftOffBeyondTheKnownHeightsIsRefusedUnwritten) {
    BurstAirMemoryRig rig;
    // Level 3 is past the two known heights. The requested level 1 is valid, so the refusal comes
    // from what the mouse holds: the block is read first and not overwritten when its level is
    // unknown.
    rig.mouse->setBlock(burstSettingsLiftOff, 0, 0, {3, 0, 0, 0});
    const Status done = rig.device->setLiftOff(1);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), PeripheralError::invalidValue);
    EXPECT_TRUE(rig.written().empty());
}

TEST(BurstAirSettings, StagesAreWrittenWholeForTheActiveProfileOnly) {
    // Builds five stages from 400 to 2000 DPI whose ids start at the given number, so five(1) has
    // the valid ids 1 to 5 and five(0) the invalid 0 to 4. The red value is the position from 0,
    // which lets a colour be traced to its stage.
    auto five = [](std::uint8_t first) {
        std::vector<DPIStages::Stage> list;
        for (std::uint8_t k = 0; k < 5; ++k)
            list.emplace_back(static_cast<std::uint8_t>(first + k), 400 * (k + 1), std::nullopt,
                              RGB{k, 0x20, 0x30});
        return list;
    };
    BurstAirMemoryRig rig;
    // Profile 1 of three is active, which gives the stale case below another profile to name.
    rig.mouse->setBlock(0x01, 0, 0, {0, 3});
    {
        auto four = five(1);
        four.pop_back();
        const Status done = rig.device->setDPIStages(DPIStages(1, four));
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::invalidValue);
    }
    {
        const Status done = rig.device->setDPIStages(DPIStages(1, five(0)));
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::invalidValue);
    }
    {
        // The last argument names the profile the stages were read from. It says 2 while profile 1
        // is active, so writing them would put one profile's stages into another; the active
        // profile has moved on, hence stale and not invalid.
        const Status done = rig.device->setDPIStages(DPIStages(1, five(1), 2));
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::stale);
    }
    EXPECT_TRUE(rig.written().empty());

    ASSERT_TRUE(rig.device->setDPIStages(DPIStages(4, five(1), 1)).has_value());
    const Bytes sensor = rig.mouse->block(burstSettingsSensor, 0, 1);
    // Stage 4 counted from 0.
    EXPECT_EQ(sensor[1], 3);
    EXPECT_EQ(sensor[2], 7);    // 400
    EXPECT_EQ(sensor[10], 39);  // 2000
    // The colour of stage 4, whose red is 3 because it stands fourth in the list.
    EXPECT_EQ((Bytes{sensor[28], sensor[29], sensor[30]}), (Bytes{3, 0x20, 0x30}));
    EXPECT_EQ(rig.written(), (std::vector<std::pair<int, int>>{{2, 0}}));
}

TEST(BurstAirSettings, AVerifiedBlockWriteSaysWhatTheBlockHolds) {
    {
        SCOPED_TRACE("taken, not stored");
        BurstAirMemoryRig rig;
        // The mouse accepts the write and keeps its old bytes. Only reading the block back reveals
        // this, so the error is unverified and not failure.
        rig.mouse->setDroppedWrites(1);
        const Status done = rig.device->setLiftOff(1);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::unverified);
        EXPECT_EQ(rig.mouse->block(burstSettingsLiftOff)[0], 0);
    }
    {
        SCOPED_TRACE("refused");
        BurstAirMemoryRig rig;
        // Refuses as many commits as one write has runs, so no retry is left that could succeed.
        rig.mouse->setFailedCommits(BurstAirLink::writeRuns);
        const Status done = rig.device->setLiftOff(1);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::failure);
        EXPECT_EQ(rig.mouse->block(burstSettingsLiftOff)[0], 0);
    }
    {
        SCOPED_TRACE("neither, and the old bytes do not return");
        BurstAirMemoryRig rig;
        // The new value 30 is cut to 20, which is neither the old 25 nor the wanted 30. Putting 25
        // back is cut to 20 as well, so the old state can't be regained and the block is reported
        // as damaged.
        rig.mouse->setBlock(burstSettingsLink, 0, 0, {0, 25});
        rig.mouse->setClamp(burstSettingsLink, 20);
        const Status done = rig.device->setPower(PowerSetting::idle, 1800);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::damaged);
        // The first write and the put-back both reached the mouse.
        EXPECT_EQ(rig.written().size(), 2u);
    }
    {
        SCOPED_TRACE("neither, then put back");
        BurstAirMemoryRig rig;
        // The old value 10 is below the clamp. The wanted 30 becomes 20, but the put-back of 10
        // holds, so the edit is merely unverified and the mouse is as it was before.
        rig.mouse->setClamp(burstSettingsLink, 20);
        const Status done = rig.device->setPower(PowerSetting::idle, 1800);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::unverified);
        EXPECT_EQ(rig.mouse->block(burstSettingsLink), (Bytes{0, 10}));
    }
}

TEST(BurstAirSettings, AnUnlistedProductChangesNothing) {
    BurstAirMemoryRig rig;
    BurstAirMouse device(rig.exchange, 0x5009, "Burst II Air", rig.originals, rig.pause(),
                         rig.clock);
    // The four setters have all run by the time the loop starts. Their values would suit a listed
    // product, 120 s being two whole minutes, so the product is the reason for each refusal, and
    // it is found before anything is sent.
    for (const Status& done :
         {device.setDPI(800, std::nullopt), device.setLiftOff(1),
          device.setPower(PowerSetting::idle, 120), device.setSwitch(SwitchSetting::debounce, 3)}) {
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::notSupported);
    }
    EXPECT_TRUE(rig.mouse->received().empty());
}
