/*
 * Checks how the mouse object turns the emulated mouse's profile and button blocks into profile
 * states, layouts and input tables, and what it writes back on a change. A test prepares the
 * emulator's blocks, calls the device, then compares the returned values and the list of block
 * writes that arrived. Profiles count from 1 in the device's calls and from 0 in the blocks, so
 * profile 2 is index 1. The profile and assignment tests put refusals before the first accepted
 * write, so an empty list shows that they sent nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BurstAirMemoryRig.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using namespace cobaltine::turtlebeach::testing;

namespace {

constexpr std::uint8_t burstInputsProfile = 0x01;
// A profile's buttons block has 64 bytes: eight four-byte slot records for the base half, then
// eight for the Easy-Shift half from byte 32.
constexpr std::uint8_t burstInputsButtons = 0x03;

// A rig whose mouse keeps three profiles, the second active.
struct BurstAirInputsRig : BurstAirMemoryRig {
    // The first byte is the zero-based active index and the second the number of profiles.
    BurstAirInputsRig() { mouse->setBlock(burstInputsProfile, 0, 0, {1, 3}); }
};

void expectBurstInputsError(const Status& done, PeripheralError error) {
    // A status that succeeded has no error to read, so the ASSERT leaves the helper here. It ends
    // the helper and not the calling test.
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), error);
}

}  // namespace

TEST(BurstAirInputs, ProfileStateAndActivation) {
    BurstAirInputsRig rig;
    const auto state = rig.device->profileState();
    ASSERT_TRUE(state.has_value() && state->has_value());
    EXPECT_EQ((*state)->active, 2);
    EXPECT_EQ((*state)->stored, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ((*state)->slots, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ((*state)->selectable, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE((*state)->creatable.empty());
    EXPECT_TRUE((*state)->deletable.empty());
    EXPECT_TRUE((*state)->confirmsActivation);
    EXPECT_TRUE((*state)->isLimitKnown);

    // Profile 2 is already active, so the call succeeds without a write.
    EXPECT_TRUE(rig.device->activateProfile(2).has_value());
    expectBurstInputsError(rig.device->activateProfile(4), PeripheralError::invalidValue);
    expectBurstInputsError(rig.device->activateProfile(0), PeripheralError::invalidValue);
    // Index 2 holds profile 3's buttons. With those spoiled, activating profile 3 is refused
    // although the number is in range, and the profile block stays untouched.
    rig.mouse->spoilButtons(2);
    expectBurstInputsError(rig.device->activateProfile(3), PeripheralError::notSupported);
    expectBurstInputsError(rig.device->createProfile(4), PeripheralError::notSupported);
    EXPECT_TRUE(rig.written().empty());

    ASSERT_TRUE(rig.device->activateProfile(1).has_value());
    // The active index goes from 1 to 0, while the count of 3 in the same block has to survive the
    // write.
    EXPECT_EQ(rig.mouse->block(burstInputsProfile), (Bytes{0, 3}));
    EXPECT_EQ(rig.written(), (std::vector<std::pair<int, int>>{{burstInputsProfile, 0}}));
}

TEST(BurstAirInputs, TheLayoutListsBothHalvesOfEveryProfile) {
    BurstAirInputsRig rig;
    const auto layout = rig.device->inputLayout();
    ASSERT_TRUE(layout.has_value() && layout->has_value());
    const InputLayout& shown = **layout;
    std::vector<int> ids;
    for (const InputSet& set : shown.sets())
        ids.push_back(set.id);
    // A base set has its profile's number as id, and the Easy-Shift set adds 16 to it: profile 2
    // gives 16 + 2 = 18, at position 4 of the list.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 17, 18, 19}));
    EXPECT_EQ(shown.sets()[4], (InputSet{.id = 18,
                                         .kind = InputSet::Kind::layer,
                                         .ordinal = 2,
                                         .label = "Easy-Shift",
                                         .parent = 2}));
    EXPECT_EQ(shown.activeSet(), 2);
    EXPECT_EQ(shown.slots(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The lock names a slot without a set, yet it holds for the base half: the assignment test
    // below does change slot 0 of set 18.
    EXPECT_EQ(shown.locked(), (std::set<int>{0}));
    EXPECT_EQ(shown.labels().at(0), SlotName{SlotLabel::left});
    EXPECT_EQ(shown.labels().at(7), SlotName{SlotLabel::dpiCycle});
    ASSERT_TRUE(shown.heldDPI().has_value());
    EXPECT_EQ(shown.heldDPI()->value, 1600);
    EXPECT_EQ(shown.heldDPI()->bounds(), (ClosedRange{50, 26000}));
    for (const InputAction& action :
         {InputAction::dpiStageHeld(1), InputAction::dpiStageHeld(5),
          InputAction::wheelHeld(WheelRole::volume), InputAction::profile(3)})
        EXPECT_NE(std::ranges::find(shown.choices(), action), shown.choices().end())
            << toText(action.kind());
    // Only three profiles: no profile 4 to switch to.
    EXPECT_EQ(std::ranges::find(shown.choices(), InputAction::profile(4)), shown.choices().end());
    EXPECT_TRUE(shown.editable().contains(InputAction::Kind::systemControl));
    EXPECT_TRUE(shown.allowsModifiers());
}

TEST(BurstAirInputs, TheFactoryButtonsDoWhatTheirSlotsAreNamed) {
    BurstAirInputsRig rig;
    const std::vector<InputAction> named{InputAction::mouse(MouseButton::left),
                                         InputAction::mouse(MouseButton::right),
                                         InputAction::mouse(MouseButton::middle),
                                         InputAction::scroll(ScrollDirection::up),
                                         InputAction::scroll(ScrollDirection::down),
                                         InputAction::mouse(MouseButton::forward),
                                         InputAction::mouse(MouseButton::back),
                                         InputAction::device(DeviceAction::dpiCycle)};
    for (const int set : {2, 18}) {
        SCOPED_TRACE(set);
        const auto table = rig.device->inputTable(set);
        ASSERT_TRUE(table.has_value());
        std::vector<InputAction> actions;
        for (const InputEntry& entry : table->entries)
            actions.push_back(entry.action);
        EXPECT_EQ(actions, named);
    }
}

TEST(BurstAirInputs, TablesReadTheHalfOfTheirSet) {
    BurstAirInputsRig rig;
    Bytes block = rig.mouse->block(burstInputsButtons, 1);
    // Slot 1 of profile index 1's Easy-Shift half: hold DPI stage 3.
    std::copy_n(Bytes{0x00, 0x00, 0x06, 0x02}.begin(), 4, block.begin() + 36);
    rig.mouse->setBlock(burstInputsButtons, 1, 0, block);

    const auto layer = rig.device->inputTable(18);
    ASSERT_TRUE(layer.has_value());
    EXPECT_EQ(layer->set, 18);
    ASSERT_EQ(layer->entries.size(), 8u);
    EXPECT_EQ(layer->entries[1], (InputEntry{1, InputAction::dpiStageHeld(3)}));
    // Set 18 leads to index 18 - 17 = 1, the same block that base set 2 uses, so the half is
    // picked inside the block and not by its address.
    EXPECT_EQ(rig.reads().back(), (std::tuple<int, int, int>{burstInputsButtons, 1, 0}));
    const auto base = rig.device->inputTable(2);
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(base->entries[1], (InputEntry{1, InputAction::mouse(MouseButton::right)}));

    // With three profiles the ids run from 1 to 3 and from 17 to 19, so 4 and 20 lie just past the
    // end of each range.
    for (const int set : {0, 4, 20, -1}) {
        SCOPED_TRACE(set);
        const auto refused = rig.device->inputTable(set);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), PeripheralError::invalidValue);
    }
}

TEST(BurstAirInputs, AnAssignmentRewritesItsHalfThroughTheJournal) {
    BurstAirInputsRig rig;
    const Bytes before = rig.mouse->block(burstInputsButtons, 1);
    // The left click's slot is locked; an action the slot has writes nothing.
    expectBurstInputsError(
        rig.device->setInput(InputEntry{0, InputAction::mouse(MouseButton::right)}, 2),
        PeripheralError::invalidValue);
    EXPECT_TRUE(
        rig.device->setInput(InputEntry{1, InputAction::mouse(MouseButton::right)}, 2).has_value());
    expectBurstInputsError(
        rig.device->setInput(InputEntry{8, InputAction::mouse(MouseButton::middle)}, 2),
        PeripheralError::invalidValue);
    expectBurstInputsError(
        rig.device->setInput(InputEntry{1, InputAction::mouse(MouseButton::middle)}, 5),
        PeripheralError::invalidValue);
    EXPECT_TRUE(rig.written().empty());

    ASSERT_TRUE(rig.device->setInput(InputEntry{1, InputAction::dpiStageHeld(2)}, 2).has_value());
    Bytes wanted = before;
    // Slot 1 of the base half starts at byte 4. The third byte is 0x05 for stage 2, where stage 3
    // has 0x06. Comparing the whole block then shows that no other slot changed.
    std::copy_n(Bytes{0x00, 0x00, 0x05, 0x02}.begin(), 4, wanted.begin() + 4);
    EXPECT_EQ(rig.mouse->block(burstInputsButtons, 1), wanted);
    EXPECT_EQ(rig.original("b2"), before);

    // The Easy-Shift half's slot 0 is free; the base half stays as it is.
    ASSERT_TRUE(
        rig.device->setInput(InputEntry{0, InputAction::mouse(MouseButton::back)}, 18).has_value());
    const Bytes after = rig.mouse->block(burstInputsButtons, 1);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 32), Bytes(wanted.begin(), wanted.begin() + 32));
    const auto layer = rig.device->inputTable(18);
    ASSERT_TRUE(layer.has_value());
    EXPECT_EQ(layer->entries[0], (InputEntry{0, InputAction::mouse(MouseButton::back)}));
    EXPECT_EQ(rig.written(),
              (std::vector<std::pair<int, int>>{{burstInputsButtons, 1}, {burstInputsButtons, 1}}));
    // The second write must not replace the kept block with the one already changed, or the bytes
    // from before the first assignment would be lost.
    EXPECT_EQ(rig.original("b2"), before);  // kept once
}

TEST(BurstAirInputs, RewriteWritesTheSameBytesAgain) {
    BurstAirInputsRig rig;
    expectBurstInputsError(rig.device->rewrite(Stored::rate), PeripheralError::notSupported);
    EXPECT_TRUE(rig.device->rewrite(Stored::pointer(PointerSetting::liftOff)).has_value());
    EXPECT_TRUE(rig.device->rewrite(Stored::power(PowerSetting::idle)).has_value());
    EXPECT_TRUE(rig.device->rewrite(Stored::inputs).has_value());
    // The inputs go to index 1, the active profile's block, and the refused rate leaves no entry.
    EXPECT_EQ(rig.written(),
              (std::vector<std::pair<int, int>>{{0x07, 0}, {0x0B, 0}, {burstInputsButtons, 1}}));

    rig.mouse->setDroppedWrites(0);
    rig.mouse->setClamp(0x06, 2);  // debounce 4 comes back as 2
    // A rewrite is checked by reading the block back: 4 was sent and 2 returned, so it counts as
    // unverified and not as done.
    expectBurstInputsError(rig.device->rewrite(Stored::switches(SwitchSetting::debounce)),
                           PeripheralError::unverified);

    rig.mouse->spoilButtons(1);
    // The list already holds the earlier writes, so the refusals are measured against its present
    // length. Index 1 is the active profile, and both rewrites below depend on its buttons being
    // readable.
    const auto sent = rig.written().size();
    expectBurstInputsError(rig.device->rewrite(Stored::activeProfile),
                           PeripheralError::notSupported);
    expectBurstInputsError(rig.device->rewrite(Stored::inputs), PeripheralError::notSupported);
    EXPECT_EQ(rig.written().size(), sent);
}
