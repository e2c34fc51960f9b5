// The Kone II's five fixed profiles against its emulator: the state, activations that take, do
// not take or land on a third profile, and the refusal of a target without a left click.
#include <gtest/gtest.h>

#include "Kone2Rig.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

// The profile's buttons block with slot 0 remapped to the right click (00 00 02 01).
Bytes kone2ProfilesWithoutLeftClick(const Bytes& block) {
    Bytes bytes = block;
    bytes[Kone2::Buttons::baseByte + 2] = 0x02;
    return Kone2::sealed(bytes);
}

TEST(Kone2Profiles, StateListsFiveFixedProfilesAndTheActiveOne) {
    Kone2Rig rig;
    rig.mouse->setActiveProfile(2);
    const auto state = rig.device->profileState();
    ASSERT_TRUE(state.has_value());
    ASSERT_TRUE(state->has_value());
    const std::vector<int> all{1, 2, 3, 4, 5};
    EXPECT_EQ((*state)->active, 3);
    EXPECT_EQ((*state)->stored, all);
    EXPECT_EQ((*state)->selectable, all);
    EXPECT_TRUE((*state)->creatable.empty());
    EXPECT_TRUE((*state)->deletable.empty());
    EXPECT_TRUE((*state)->confirmsActivation);
    EXPECT_EQ(rig.device->createProfile(6).error(), PeripheralError::notSupported);
    EXPECT_EQ(rig.device->deleteProfile(1).error(), PeripheralError::notSupported);
}

TEST(Kone2Profiles, ActivationTakesOrSendsNothing) {
    Kone2Rig rig;
    for (const int number : {0, 6})
        EXPECT_EQ(rig.device->activateProfile(number).error(), PeripheralError::invalidValue);
    ASSERT_TRUE(rig.device->activateProfile(1).has_value());
    EXPECT_TRUE(rig.mouse->received().empty());

    ASSERT_TRUE(rig.device->activateProfile(4).has_value());
    EXPECT_EQ(rig.mouse->activeProfile(), 3);
    EXPECT_EQ(rig.mouse->activations(), std::vector<int>{3});
}

TEST(Kone2Profiles, TargetWithoutLeftClickIsRefusedBeforeAnyWrite) {
    Kone2Rig rig;
    rig.mouse->setButtons(1, kone2ProfilesWithoutLeftClick(rig.mouse->buttons(1)));
    EXPECT_EQ(rig.device->activateProfile(2).error(), PeripheralError::notSupported);
    EXPECT_TRUE(rig.sent(0x05).empty());
    EXPECT_EQ(rig.mouse->activeProfile(), 0);
}

TEST(Kone2Profiles, ActivationThatDoesNotTake) {
    Kone2Rig ignored;
    ignored.mouse->setIgnoredActivations(1);
    EXPECT_EQ(ignored.device->activateProfile(3).error(), PeripheralError::unverified);
    EXPECT_EQ(ignored.mouse->activeProfile(), 0);

    // The target's block is read within a pass first, so only the activation meets the refusal.
    Kone2Rig refused;
    refused.device->beginPass();
    ASSERT_TRUE(refused.device->contents(Kone2::Block::buttons, 2).has_value());
    refused.mouse->setVerdict(Kone2Emulator::Verdict::failed);
    EXPECT_EQ(refused.device->activateProfile(3).error(), PeripheralError::failure);
    EXPECT_EQ(refused.mouse->activeProfile(), 0);
}

TEST(Kone2Profiles, ThirdProfileIsPutBackOrDamaged) {
    Kone2Rig undone;
    undone.mouse->setStrayActivations(4, 1);
    EXPECT_EQ(undone.device->activateProfile(3).error(), PeripheralError::unverified);
    EXPECT_EQ(undone.mouse->activeProfile(), 0);
    EXPECT_EQ(undone.mouse->activations(), (std::vector<int>{4, 0}));

    Kone2Rig stuck;
    stuck.mouse->setStrayActivations(4, 2);
    EXPECT_EQ(stuck.device->activateProfile(3).error(), PeripheralError::damaged);
    EXPECT_EQ(stuck.mouse->activeProfile(), 4);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
