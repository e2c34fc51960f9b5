/*
 * Runs the mouse driver's profile and button calls against an emulated mouse: listing, copying,
 * deleting and activating profiles, reading and assigning button tables, and turning a table into
 * archive bytes and back. Each test builds its own rig, so nothing carries over between tests,
 * while the steps inside one build on the state left by those before. Results are checked from
 * both sides, in what the driver returns and in what the emulator's slots then hold. Where a call
 * must leave the mouse alone, the test takes the report count first and looks for writes after it.
 */
#include <gtest/gtest.h>

#include "KoneAirRig.h"
#include "peripherals/EnumNames.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using cobaltine::turtlebeach::testing::KoneAirRig;

namespace {

KoneAirEmulator::Model koneAirWithProfiles(int count) {
    KoneAirEmulator::Model model;
    model.profiles = count;
    return model;
}

}  // namespace

TEST(TurtleBeachMouseInputs, ProfileStateAndWhatMayBeCreatedOrDeleted) {
    KoneAirRig rig;
    rig.mouse->setActive(2);
    const auto state = rig.device->profileState();
    ASSERT_TRUE(state && *state);
    EXPECT_EQ((*state)->active, 2);
    EXPECT_EQ((*state)->stored, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ((*state)->slots, (std::vector<int>{1, 2, 3, 4, 5}));
    // With 1 to 3 stored in five slots, only 4, right after the last, may be created and only 3,
    // the last, deleted, so the stored numbers stay without a gap.
    EXPECT_EQ((*state)->creatable, std::vector<int>{4});
    EXPECT_EQ((*state)->deletable, std::vector<int>{3});
    EXPECT_FALSE((*state)->confirmsActivation);
    const std::size_t before = rig.sent();
    EXPECT_EQ(rig.device->deleteProfile(2), fail(PeripheralError::invalidValue));
    EXPECT_EQ(rig.device->createProfile(5), fail(PeripheralError::invalidValue));
    // Reads are allowed here; what must not appear is a table entry (0x11) or a block (0x50).
    EXPECT_EQ(rig.writes(0x11, before) + rig.writes(0x50, before), 0);

    // A gap: nothing may be created.
    KoneAirRig gap;
    // Five zero bytes are an empty slot's bare entry, which leaves 1 and 3 stored with 2 free
    // between them.
    gap.mouse->setSlot(2, Bytes(5, 0));
    EXPECT_TRUE((*gap.device->profileState())->creatable.empty());
    // All five: nothing may be created.
    KoneAirRig full(koneAirWithProfiles(5));
    EXPECT_TRUE((*full.device->profileState())->creatable.empty());
    EXPECT_EQ(full.device->createProfile(6), fail(PeripheralError::invalidValue));
}

TEST(TurtleBeachMouseInputs, CreatesACopyOfTheCurrentProfileAndDeletesTheLast) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    // Changes slot 1 first, so that a copy of the record it started with would not pass for a copy
    // of the current one.
    ASSERT_TRUE(rig.device->setSensor(SensorSetting::angleSnapping, 1));
    ASSERT_EQ(rig.device->createProfile(4), ok());
    Bytes expected = rig.mouse->slot(1);
    // Byte 5 is the first after the 5-byte table entry; everything else, the entry included, must
    // match slot 1.
    expected[5] = 4;  // its profile number
    EXPECT_EQ(rig.mouse->slot(4), expected);
    EXPECT_EQ((*rig.device->profileState())->stored, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(rig.device->deleteProfile(4), ok());
    EXPECT_EQ(rig.mouse->slot(4), Bytes(5, 0));
}

TEST(TurtleBeachMouseInputs, ActivatesAProfile) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    std::size_t before = rig.sent();
    ASSERT_EQ(rig.device->activateProfile(1), ok());
    // Profile 1 is already active, so the call succeeds without a select (0x13).
    EXPECT_EQ(rig.writes(0x03, before) + rig.writes(0x13, before), 0);
    ASSERT_EQ(rig.device->activateProfile(3), ok());
    EXPECT_EQ(rig.mouse->active(), 3);
    EXPECT_EQ(rig.mouse->selected(), 3);
    // Slot 5 is empty.
    EXPECT_EQ(rig.device->activateProfile(5), fail(PeripheralError::invalidValue));
    // A profile that lost its left click is not made active.
    Bytes broken = rig.mouse->slot(2);
    // 5 entry bytes, 20 of block 0 and 11 of block 1 put the first functions byte at offset 36.
    broken[5 + 20 + 11] = 0x00;
    rig.mouse->setSlot(2, broken);
    EXPECT_EQ(rig.device->activateProfile(2), fail(PeripheralError::notSupported));
    // One that does not take.
    rig.mouse->setFaults({.ignoresSelect = true});
    // Profile 3 is still active, so this needs a real switch, and one that doesn't show on the
    // mouse must not be reported as ok.
    EXPECT_EQ(rig.device->activateProfile(1), fail(PeripheralError::unverified));
}

TEST(TurtleBeachMouseInputs, TablesOfProfilesAndLayers) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    Bytes functions(28, 0xFF);
    // The layer's eight slots follow the eight base ones, so its slot 2 is byte 10. The 0xFF left
    // elsewhere reads as transparent in the layer but as the button's own click in the base table,
    // as slot 0 shows below.
    functions[8 + 2] = 0x42;  // layer slot 2: DPI cycle
    rig.mouse->setBlock(1, 2, functions);
    // A layer's set number is 16 plus its profile's, so 17 belongs to profile 1.
    const auto layer = rig.device->inputTable(17);
    ASSERT_TRUE(layer) << toText(layer.error());
    EXPECT_EQ(layer->set, 17);
    ASSERT_EQ(layer->entries.size(), 8u);
    EXPECT_EQ(layer->entries[2].action, InputAction::device(DeviceAction::dpiCycle));
    EXPECT_EQ(layer->entries[0].action, InputAction::transparent());
    const auto base = rig.device->inputTable(1);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->entries[0].action, InputAction::mouse(MouseButton::left));
    // 16 would be the layer of a profile 0, and 6 lies past the five slots.
    EXPECT_EQ(rig.device->inputTable(16).error(), PeripheralError::invalidValue);
    EXPECT_EQ(rig.device->inputTable(6).error(), PeripheralError::invalidValue);

    const auto layout = rig.device->inputLayout();
    ASSERT_TRUE(layout && *layout);
    EXPECT_EQ((*layout)->sets().size(), 6u);
    EXPECT_EQ((*layout)->activeSet(), 1);
    EXPECT_TRUE((*layout)->fields().locked.contains(0));
}

TEST(TurtleBeachMouseInputs, AssignsButtonsOfTheActiveProfileOnly) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    ASSERT_EQ(rig.device->setInput({3, InputAction::mouse(MouseButton::middle)}, 1), ok());
    EXPECT_EQ((*rig.device->inputTable(1)).entries[3].action,
              InputAction::mouse(MouseButton::middle));
    // Slot 0 keeps its left click.
    EXPECT_EQ(rig.device->setInput({0, InputAction::mouse(MouseButton::right)}, 1),
              fail(PeripheralError::invalidValue));
    // Profile 2 exists but isn't active, hence stale; 9 names no set at all, hence invalid.
    EXPECT_EQ(rig.device->setInput({3, InputAction::mouse(MouseButton::middle)}, 2),
              fail(PeripheralError::stale));
    EXPECT_EQ(rig.device->setInput({3, InputAction::mouse(MouseButton::middle)}, 9),
              fail(PeripheralError::invalidValue));
    // The same again writes nothing.
    const std::size_t before = rig.sent();
    ASSERT_EQ(rig.device->setInput({3, InputAction::mouse(MouseButton::middle)}, 1), ok());
    EXPECT_EQ(rig.writes(0x50, before), 0);
    // The original assignments are the ones kept before the first write.
    const auto original = rig.device->inputSnapshot(InputSnapshot::original, 1);
    ASSERT_TRUE(original && *original);
    // Slot 3 now holds middle, so back can only come from the kept record.
    EXPECT_EQ((**original)[3].action, InputAction::mouse(MouseButton::back));
    EXPECT_EQ(rig.device->inputSnapshot(InputSnapshot::factory, 1), std::nullopt);
}

TEST(TurtleBeachMouseInputs, Archives) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    ASSERT_TRUE(rig.device->setInput({4, InputAction::key(0x02, 0x04)}, 1));
    const auto table = rig.device->inputTable(1);
    ASSERT_TRUE(table);
    const auto archive = rig.device->inputArchive(table->entries, 1);
    ASSERT_TRUE(archive);
    // A 4-byte header, then 5 bytes for each of the eight slots: 44 in all.
    ASSERT_EQ(archive->size(), 4u + 5u * 8u);
    EXPECT_EQ(Bytes(archive->begin(), archive->begin() + 4), (Bytes{0x43, 0x42, 0x54, 0x01}));
    // Slot 4's entry starts at 4 + 4 * 5 = 24; it opens with the slot number and ends with the two
    // values given to the key action.
    EXPECT_EQ(Bytes(archive->begin() + 4 + 20, archive->begin() + 4 + 25),
              (Bytes{0x04, 0x40, 0x01, 0x02, 0x04}));
    EXPECT_EQ(rig.device->inputEntries(*archive, 1), table->entries);

    // After the header the length must be a multiple of 5, and zero entries is valid. An unknown
    // version is told apart from malformed bytes by its error.
    const std::tuple<const char*, Bytes, Result<std::vector<InputEntry>>> cases[] = {
        {"version 2", {0x43, 0x42, 0x54, 0x02}, fail(PeripheralError::notSupported)},
        {"4 + 7 bytes",
         {0x43, 0x42, 0x54, 0x01, 0, 0x40, 0, 1, 0, 1, 0x40},
         fail(PeripheralError::invalidValue)},
        {"the header alone", {0x43, 0x42, 0x54, 0x01}, std::vector<InputEntry>{}},
        {"another magic", {0x43, 0x42, 0x55, 0x01}, fail(PeripheralError::invalidValue)},
        {"too short", {0x43, 0x42, 0x54}, fail(PeripheralError::invalidValue)},
        {"slot 8", {0x43, 0x42, 0x54, 0x01, 8, 0x40, 0, 1, 0}, fail(PeripheralError::invalidValue)},
    };
    for (const auto& [name, bytes, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rig.device->inputEntries(bytes, 1), expected);
    }
    // Writing keeps the same slot range, 0 to 7, as reading.
    EXPECT_EQ(rig.device->inputArchive({{8, InputAction::mouse(MouseButton::left)}}, 1).error(),
              PeripheralError::invalidValue);
}
