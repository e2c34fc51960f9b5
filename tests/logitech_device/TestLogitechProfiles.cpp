// The onboard profiles of a Logitech mouse against the emulator: the profile state, activation,
// creation and deletion, and the settings a profile keeps.
#include <gtest/gtest.h>

#include "logitech_device/protocol/OnboardProfile.h"
#include "tests/logitech_device/EmulatedMouse.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;

// A receiver with a mouse of three user profile sectors: 1 and 2 enabled, 1 active, 3 erased.
std::shared_ptr<Emulator> threeSectors() {
    Emulator::Model model;
    model.userProfiles = 3;
    return std::make_shared<Emulator>(Emulator::Mode::receiver,
                                      std::map<std::uint8_t, Emulator::Model>{{1, model}});
}

TEST(LogitechProfiles, TheStateOfThreeSectorsWithTwoEnabled) {
    EmulatedMouse unit(threeSectors());
    const auto state = valueOf(unit.mouse->profileState()).value();
    EXPECT_EQ(state.active, 1);
    EXPECT_EQ(state.stored, (std::vector<int>{1, 2}));
    EXPECT_EQ(state.slots, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(state.selectable, (std::vector<int>{1, 2}));
    EXPECT_EQ(state.creatable, std::vector<int>{3});
    EXPECT_EQ(state.deletable, std::vector<int>{2});
    EXPECT_TRUE(state.confirmsActivation);
    EXPECT_TRUE(state.isLimitKnown);
    EXPECT_EQ(valueOf(unit.mouse->persistent()).size(), 7u);

    ASSERT_EQ(unit.mouse->activateProfile(2), ok());
    EXPECT_EQ(unit.model().activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x02}));
    EXPECT_EQ(unit.mouse->activateProfile(3), fail(PeripheralError::invalidValue));
    EXPECT_EQ(unit.mouse->deleteProfile(2), fail(PeripheralError::invalidValue));  // active
    EXPECT_EQ(unit.mouse->createProfile(1), fail(PeripheralError::invalidValue));  // stored
    EXPECT_EQ(unit.mouse->createProfile(4), fail(PeripheralError::invalidValue));  // no slot
}

TEST(LogitechProfiles, DeletingAndCreatingAgainWritesOnlyTheDirectory) {
    EmulatedMouse unit(threeSectors());
    const Bytes second = unit.memory(0x0002);
    ASSERT_EQ(unit.mouse->deleteProfile(2), ok());
    EXPECT_EQ(valueOf(unit.mouse->profileState())->stored, std::vector<int>{1});
    ASSERT_EQ(unit.mouse->createProfile(2), ok());
    EXPECT_EQ(valueOf(unit.mouse->profileState())->stored, (std::vector<int>{1, 2}));
    for (const auto& start : unit.onboard(6))
        EXPECT_EQ(start.parameters[1], 0x00) << "only the directory is written";
    EXPECT_EQ(unit.onboard(6).size(), 2u);
    EXPECT_EQ(unit.memory(0x0002), second);
}

// A deleted profile's sector erased by another program after the mouse object last read it:
// creating the profile again copies the active profile there, as on any erased sector. It used to
// enable the erased sector as it was, from the list of usable disabled sectors of that earlier
// reading.
TEST(LogitechProfiles, ASectorAnotherWriterErasedSinceTheLastReadingIsWrittenOnCreation) {
    EmulatedMouse unit(threeSectors());
    ASSERT_EQ(unit.mouse->deleteProfile(2), ok());
    ASSERT_EQ(valueOf(unit.mouse->profileState())->creatable, (std::vector<int>{2, 3}));
    unit.setMemory(0x0002, Bytes(255, 0xFF));
    ASSERT_EQ(unit.mouse->createProfile(2), ok());
    EXPECT_EQ(unit.memory(0x0002), unit.memory(0x0001));
    EXPECT_EQ(valueOf(unit.mouse->profileState())->stored, (std::vector<int>{1, 2}));
}

TEST(LogitechProfiles, CreatingOnAnErasedSectorCopiesTheActiveProfile) {
    EmulatedMouse unit(threeSectors());
    const Bytes erased = unit.memory(0x0003);
    ASSERT_EQ(unit.mouse->createProfile(3), ok());
    EXPECT_EQ(unit.memory(0x0003), unit.memory(0x0001));
    EXPECT_EQ(valueOf(unit.mouse->copies()).original("0003"), erased);
    EXPECT_EQ(valueOf(unit.mouse->profileState())->stored, (std::vector<int>{1, 2, 3}));
    // The erased original is never written back: restore leaves the new profile.
    EXPECT_EQ(valueOf(unit.mouse->changed()).value().size(), 1u);  // the directory
    ASSERT_EQ(unit.mouse->restoreOriginal(), ok());
    EXPECT_EQ(unit.memory(0x0003), unit.memory(0x0001));
    EXPECT_EQ(valueOf(unit.mouse->profileState())->stored, (std::vector<int>{1, 2}));
}

TEST(LogitechProfiles, AProfileWithoutTheLeftClickFirstIsNeverActivated) {
    EmulatedMouse unit(threeSectors());
    Bytes second = unit.memory(0x0002);
    second[51] = 0x02;
    unit.setMemory(0x0002, OnboardProfile::sealed(Bytes(second.begin(), second.begin() + 253)));
    unit.device->clearRequests();
    EXPECT_EQ(unit.mouse->activateProfile(2), fail(PeripheralError::notSupported));
    EXPECT_TRUE(unit.onboard(3).empty());
    EXPECT_EQ(unit.model().activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x01}));
}

TEST(LogitechProfiles, ADirectoryWithoutTheActiveProfileOrHostModeGivesNoState) {
    EmulatedMouse unit(threeSectors());
    unit.setMemory(0x0000, Emulator::directorySector({{2, true}}));
    EXPECT_EQ(valueOf(unit.mouse->profileState()), std::nullopt);
    // The list that disagreed was not kept: the directory is read again.
    unit.setMemory(0x0000, Emulator::directorySector({{1, true}, {2, true}}));
    EXPECT_EQ(valueOf(unit.mouse->profileState())->stored, (std::vector<int>{1, 2}));

    auto model = unit.model();
    model.isOnboard = false;
    unit.device->setModel(1, model);
    EXPECT_EQ(valueOf(unit.mouse->profileState()), std::nullopt);
    EXPECT_EQ(valueOf(unit.mouse->persistent()), std::set<Stored>{});
}

}  // namespace
}  // namespace cobaltine::logitech
