// Onboard profiles against the emulated device: the state, activation, creation and deletion
// through the journaled region of a profile, and the cache of stored profiles.
#include <gtest/gtest.h>

#include "peripherals/policies/DeviceReading.h"
#include "razer_device/ButtonFiles.h"
#include "razer_protocol/ButtonCommands.h"
#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/EmulatedUnit.h"
#include "tests/razer_device/MouseActions.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using testing::EmulatedUnit;
using Model = RazerEmulator::Model;
using Setting = RazerEmulator::Setting;
using A = ButtonAction;

using cobaltine::razer::testing::left;
using cobaltine::razer::testing::right;

using testing::nagaFilePrefix;

// A mouse holding profiles 1, 2 and 3 of at most 5, profile 2 active.
Model threeProfiles() {
    Model model = Model::nagaV3ProWired();
    model.storedProfiles = {1, 2, 3};
    model.activeProfile = 2;
    return model;
}

bool holds(const RazerEmulator& device, std::uint8_t profile) {
    // A stored profile answers for its first button.
    return device.stored(Setting::buttons, {profile, 0x01}).has_value();
}

TEST(ChannelProfiles, TheStateListsWhatCanBeSelectedCreatedAndDeleted) {
    EmulatedChannel mouse(threeProfiles());
    const auto state = mouse.channel.profileState();
    ASSERT_TRUE(state.has_value() && state->has_value());
    EXPECT_EQ((*state)->active, 2);
    EXPECT_EQ((*state)->stored, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ((*state)->slots, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ((*state)->creatable, (std::vector<int>{4, 5}));
    EXPECT_EQ((*state)->deletable, (std::vector<int>{1, 3}));
    EXPECT_TRUE((*state)->confirmsActivation);
    EXPECT_EQ((*state)->standard, std::nullopt);
    EXPECT_EQ(mouse.channel.store(), 2);

    // Without a maximum only the stored profiles are slots, and nothing can be created.
    Model unlimited = threeProfiles();
    unlimited.profileMaximum = 0;
    EmulatedChannel open(unlimited);
    const auto limitless = open.channel.profileState().value();
    ASSERT_TRUE(limitless.has_value());
    EXPECT_EQ(limitless->slots, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(limitless->creatable.empty());
    EXPECT_FALSE(limitless->isLimitKnown);

    // No active profile: no state, and neither the count nor the ids are asked for.
    Model profileless = threeProfiles();
    profileless.commands.erase({0x05, 0x84});
    EmulatedChannel none(profileless);
    EXPECT_EQ(none.channel.profileState().value(), std::nullopt);
    EXPECT_EQ(none.requestsOf(0x05, 0x80) + none.requestsOf(0x05, 0x81), 0);
}

TEST(ChannelProfiles, StoredProfilesAreCachedUntilAskedWhetherOneIsStored) {
    EmulatedChannel mouse(threeProfiles());
    EXPECT_EQ(mouse.channel.storedProfiles().value(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(mouse.channel.storedProfiles().value(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(mouse.requestsOf(0x05, 0x80), 1);
    EXPECT_EQ(mouse.requestsOf(0x05, 0x81), 1);
    EXPECT_EQ(mouse.channel.profileMaximum(), 5);

    EXPECT_EQ(mouse.channel.isStored(3), true);
    EXPECT_EQ(mouse.channel.isStored(4), false);
    EXPECT_EQ(mouse.requestsOf(0x05, 0x80), 3);
    EXPECT_EQ(mouse.requestsOf(0x05, 0x81), 3);
}

TEST(ChannelProfiles, ActivationNeedsAStoredProfileWithThePrimaryClick) {
    Model model = threeProfiles();
    model.storedProfiles = {1, 2, 3, 4, 5};
    EmulatedChannel mouse(model);
    // Profile 3 has a right click on button 1.
    ASSERT_TRUE(mouse.channel.send(commands::setButton(1, 3, right)).has_value());
    struct Case {
        int profile;
        PeripheralError error;
    };
    for (const Case& c :
         {Case{9, PeripheralError::invalidValue}, Case{-1, PeripheralError::invalidValue},
          Case{300, PeripheralError::invalidValue}, Case{3, PeripheralError::notSupported}}) {
        SCOPED_TRACE(c.profile);
        EXPECT_EQ(mouse.channel.activateProfile(c.profile), fail(c.error));
    }
    EXPECT_EQ(mouse.requestsOf(0x05, 0x04), 0);

    // Profile 4 becomes the settings in effect.
    ASSERT_TRUE(mouse.channel.send(commands::setButton(4, 4, A::dpiUp())).has_value());
    EXPECT_EQ(mouse.channel.activateProfile(4), ok());
    EXPECT_EQ(mouse.channel.store(), 4);
    EXPECT_EQ(mouse.channel.send(commands::button(4, 0)), A::dpiUp());
}

TEST(ChannelProfiles, DeletingKeepsTheTableAndDropsWhatWasCachedOfTheProfile) {
    EmulatedUnit unit(threeProfiles());
    Channel& channel = *unit.channel;
    EXPECT_EQ(channel.deleteProfile(2), fail(PeripheralError::invalidValue));  // the active one
    EXPECT_EQ(channel.deleteProfile(4), fail(PeripheralError::invalidValue));  // not stored
    EXPECT_EQ(channel.deleteProfile(256), fail(PeripheralError::invalidValue));
    EXPECT_TRUE(holds(*unit.device, 2));

    const ButtonTable before = *channel.buttonTable(3).value();
    const ButtonTable elsewhere = *channel.buttonTable(1).value();
    channel.tables().emplace(3, before);
    channel.tables().emplace(1, elsewhere);
    ASSERT_EQ(channel.deleteProfile(3), ok());
    EXPECT_FALSE(holds(*unit.device, 3));
    EXPECT_EQ(channel.storedIDs(), std::nullopt);
    EXPECT_FALSE(channel.tables().contains(3));
    EXPECT_TRUE(channel.tables().contains(1));
    // The deleted profile's table is its region's original.
    EXPECT_EQ(cobaltine::testing::readFile(unit.file(nagaFilePrefix, "3.json")),
              ButtonFiles::data(before.entries()).value());
    EXPECT_EQ(channel.original(ButtonTable(3, {}), false).value(), before);
}

// Another program, or the unit's other link (a second channel on the same mouse), creates and
// deletes profiles: the next whole reading of this channel shows the list the mouse holds.
TEST(ChannelProfiles, AReadingShowsTheProfilesAnotherWriterLeft) {
    EmulatedUnit unit(threeProfiles());
    const auto storedOf = [](Channel& channel) {
        const auto read = state(channel);
        EXPECT_TRUE(read) << toText(read.error());
        return read && read->profiles ? read->profiles->stored : std::vector<int>{};
    };
    ASSERT_EQ(storedOf(*unit.channel), (std::vector<int>{1, 2, 3}));
    Channel other(unit.device, unit.device->model().productID, unit.device->model().name,
                  std::make_shared<OriginalFiles>(unit.folder.store() / "other"),
                  unit.log.pause());
    ASSERT_EQ(other.createProfile(4), ok());
    EXPECT_EQ(storedOf(*unit.channel), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(other.deleteProfile(3), ok());
    EXPECT_EQ(storedOf(*unit.channel), (std::vector<int>{1, 2, 4}));
}

TEST(ChannelProfiles, CreatingFillsAFreeSlotAndTakesBackOneWithoutAPrimaryClick) {
    Model model = threeProfiles();
    model.created[5] = {{1, right}, {2, A::dpiUp()}};
    EmulatedUnit unit(model);
    Channel& channel = *unit.channel;
    for (int taken : {2, 3, 6, -4})
        EXPECT_EQ(channel.createProfile(taken), fail(PeripheralError::invalidValue)) << taken;

    // A table cached for a profile once in slot 4 is not taken for the new one.
    channel.tables().emplace(4, ButtonTable(4, {{1, A::dpiDown()}}));
    ASSERT_EQ(channel.createProfile(4), ok());
    EXPECT_TRUE(holds(*unit.device, 4));
    EXPECT_EQ(channel.send(commands::button(1, 4)), left);
    EXPECT_FALSE(channel.tables().contains(4));
    EXPECT_EQ(channel.storedProfiles().value(), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    // Profile 5 reads back without a primary click: it is deleted again.
    EXPECT_EQ(channel.createProfile(5), fail(PeripheralError::unverified));
    EXPECT_FALSE(holds(*unit.device, 5));
    EXPECT_EQ(channel.storedProfiles().value(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // Creating keeps no original: the region was empty.
    EXPECT_FALSE(std::filesystem::exists(unit.file(nagaFilePrefix, "4.json")));
}

TEST(ChannelProfiles, CreatingAndDeletingNeedTheOriginalsStore) {
    EmulatedChannel mouse(threeProfiles());  // no originals store
    EXPECT_EQ(mouse.channel.createProfile(4), fail(PeripheralError::failure));
    EXPECT_EQ(mouse.channel.deleteProfile(3), fail(PeripheralError::failure));
    EXPECT_EQ(mouse.requestsOf(0x05, 0x02) + mouse.requestsOf(0x05, 0x03), 0);
}

}  // namespace
}  // namespace cobaltine::razer
